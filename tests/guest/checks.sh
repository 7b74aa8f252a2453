#!/bin/bash
# The device checks inside the guest machine (run as its first process by
# the init script): the uinput backend's devices as sway on libinput sees
# them, the udev rule on /dev/uinput, and a clip played into a v4l2loopback
# device that the program's camera path reads, loses and finds again. What
# each check saw goes to the results folder; the host's test judges it.
# The settings come from the results folder's "params" file:
#   MODULES (the guest kernel's module folder), DRIVER, RECORDER, PROBE,
#   CLIP, USER_NAME, RULE (the udev rule file of the package)
set -u
R=/kelmtor-results
source "$R/params"
say() { echo "guest: $*"; echo "$(cut -d' ' -f1 /proc/uptime) $*" >>"$R/guest.log"; }
finish() {
  say "checks ended"
  sync
  echo o >/proc/sysrq-trigger
  sleep 30
}
trap finish EXIT
# Waits up to $1 seconds until the command that follows succeeds.
wait_for() {
  local limit=$1 start=$SECONDS
  shift
  until "$@"; do
    [ $((SECONDS - start)) -ge "$limit" ] && return 1
    sleep 0.2
  done
}
has_line() { grep -qx -- "$2" "$1" 2>/dev/null; }

mount -t tmpfs tmpfs /run
# /tmp stays the host's, under the overlay: the checkout and its build may live there.
mkdir -p /dev/pts /dev/shm && mount -t devpts devpts /dev/pts && mount -t tmpfs tmpfs /dev/shm
hostname kelmtor-guest
mkdir -p /lib/modules
ln -sfn "$MODULES" "/lib/modules/$(uname -r)"
say "booted $(uname -r)"

# ---- the kernel's devices, the package's udev rule, udev ----
mkdir -p /etc/udev/rules.d
cp "$RULE" /etc/udev/rules.d/
modprobe evdev
modprobe uinput || say "no uinput module"
modprobe v4l2loopback devices=1 video_nr=7 exclusive_caps=1 card_label="Kelmtor test camera" ||
  say "no v4l2loopback module"
/lib/systemd/systemd-udevd --daemon
udevadm trigger --action=add
udevadm settle --timeout=60
udevadm info /dev/uinput >"$R/uinput-udev.txt" 2>&1
ls -l /dev/uinput >>"$R/uinput-udev.txt" 2>&1
say "udev settled"

# ---- sway on libinput, as the ordinary user, with the recorder ----
RUNTIME=/run/kelmtor-user
mkdir -p "$RUNTIME"
chown "$USER_NAME:" "$RUNTIME"
chmod 0700 "$RUNTIME"
seatd -u "$USER_NAME" -g "$(id -gn "$USER_NAME")" >"$R/seatd.log" 2>&1 &
wait_for 30 test -S /run/seatd.sock || say "seatd did not start"
printf 'output HEADLESS-1 mode 1280x720 position 0 0\ndefault_border none\n' >/tmp/sway.config
as_user() {
  setpriv --reuid="$USER_NAME" --regid="$(id -g "$USER_NAME")" --clear-groups -- \
    env -i PATH=/usr/bin:/bin HOME=/tmp XDG_RUNTIME_DIR="$RUNTIME" "$@"
}
as_user WLR_BACKENDS=headless,libinput WLR_RENDERER=pixman LIBSEAT_BACKEND=seatd \
  SEATD_SOCK=/run/seatd.sock sway -c /tmp/sway.config >"$R/sway.log" 2>&1 &
wait_for 120 sh -c "ls $RUNTIME | grep -qx 'wayland-[0-9]*'" || say "sway did not start"
DISPLAY_NAME=$(ls "$RUNTIME" | grep -x 'wayland-[0-9]*' | head -n1)
say "sway runs on $DISPLAY_NAME"

# A recording, and the backend driven as root (who may open /dev/uinput).
# $1: the recording's name; then the driver's commands.
record() {
  local name=$1
  shift
  as_user WAYLAND_DISPLAY="$DISPLAY_NAME" "$RECORDER" >"$R/$name.recording" 2>&1 &
  RECORDER_PID=$!
  wait_for 60 has_line "$R/$name.recording" "ready 1280 720" || say "$name: no recorder window"
  "$DRIVER" uinput --area 1280x720 await-signal "$@" hold >"$R/$name.driver" 2>&1 &
  DRIVER_PID=$!
  # Events go once sway has taken both new devices (libinput opens them when
  # udev has told it of them), and the recorder's seat has a pointer.
  wait_for 120 bash -c "swaymsg_inputs | grep -q 'Kelmtor virtual pointer' &&
    swaymsg_inputs | grep -q 'Kelmtor virtual keyboard'" ||
    say "$name: sway did not take the devices"
  wait_for 60 has_line "$R/$name.recording" "seat pointer" ||
    say "$name: the recorder has no pointer"
  kill -USR1 "$DRIVER_PID"
}
swaymsg_inputs() {
  as_user SWAYSOCK="$(ls "$RUNTIME"/sway-ipc.*.sock | head -n1)" swaymsg -t get_inputs
}
export -f swaymsg_inputs as_user
export RUNTIME USER_NAME
# Ends the driver that holds its devices once its events have arrived.
end_driver() {
  kill -KILL "$DRIVER_PID"
  wait "$DRIVER_PID" 2>/dev/null
}
stop_recording() {
  kill "$RECORDER_PID" 2>/dev/null
  wait "$RECORDER_PID" 2>/dev/null
}

record events move 0 0 move 100 200 move 1279 719 move 640 361 press left release left \
  press right release right chord ctrl+v chord ctrl+alt+tab scroll 120 scroll -240 \
  hscroll 120 down esc up esc
wait_for 60 has_line "$R/events.recording" "key 1 0" || say "events: not all arrived"
sleep 1
end_driver
stop_recording
say "events recorded"

record killed move 50 50 down alt down z press left
wait_for 60 grep -qx holding "$R/killed.driver"
wait_for 60 has_line "$R/killed.recording" "button 272 1"
wait_for 60 has_line "$R/killed.recording" "key 44 1"
end_driver
wait_for 60 has_line "$R/killed.recording" "key 56 0" || say "killed: no release seen"
sleep 1
stop_recording
say "kill recorded"

# ---- the camera: a clip into /dev/video7, read by device index ----
# Plays the clip into the device, until the first frames are in it.
play() {
  rm -f /tmp/ffmpeg.progress
  ffmpeg -nostdin -loglevel error -progress /tmp/ffmpeg.progress -re -stream_loop -1 -i "$CLIP" \
    -f v4l2 -pix_fmt yuv420p /dev/video7 >>"$R/ffmpeg.log" 2>&1 &
  PLAYER_PID=$!
  wait_for 120 grep -q '^frame=[1-9]' /tmp/ffmpeg.progress || say "camera: the clip does not play"
}
mkdir -p "$R/camera"
play
# OpenCV waits 10 s for a frame before a read fails; a second is plenty here.
OPENCV_VIDEOIO_V4L_SELECT_TIMEOUT=1 "$PROBE" 7 "$R/camera" 240 >"$R/camera/probe.out" 2>&1 &
PROBE_PID=$!
wait_for 120 grep -qx before "$R/camera/probe.out" || say "camera: no frames"
say "camera: frames read"
# Unplugged: the clip stops; once the camera manager lets go of the device to
# reconnect, the device goes.
kill "$PLAYER_PID"
wait "$PLAYER_PID" 2>/dev/null
wait_for 120 rmmod v4l2loopback || say "camera: the device was never let go"
say "camera: unplugged"
sleep 6
modprobe v4l2loopback devices=1 video_nr=7 exclusive_caps=1 card_label="Kelmtor test camera"
udevadm settle --timeout=30
play
say "camera: plugged back"
wait "$PROBE_PID"
say "camera: probe ended with $?"
kill "$PLAYER_PID" 2>/dev/null
