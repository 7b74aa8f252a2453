# Sourced by the test command: starts a private X server (Xvfb 1920x1080x24 on a
# display number it picks itself) with the openbox window manager, and stops both.
#   start_display   exports DISPLAY once both answer
#   stop_display    safe to call more than once

_kelmtor_wait() {  # _kelmtor_wait TRIES COMMAND...: retries every 0.1 s
  local tries=$1; shift
  for ((i = 0; i < tries; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

_kelmtor_wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

start_display() {
  KELMTOR_XDIR=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$KELMTOR_XDIR/display" \
    >"$KELMTOR_XDIR/xvfb.log" 2>&1 &
  KELMTOR_XVFB_PID=$!
  if ! _kelmtor_wait 100 test -s "$KELMTOR_XDIR/display"; then
    echo "display: Xvfb did not start" >&2; cat "$KELMTOR_XDIR/xvfb.log" >&2; return 1
  fi
  export DISPLAY=":$(head -n1 "$KELMTOR_XDIR/display" | tr -d '[:space:]')"
  if ! _kelmtor_wait 100 xdpyinfo; then
    echo "display: $DISPLAY does not answer" >&2; return 1
  fi

  # No key bindings: openbox would otherwise take the injected Alt+Tab and Super+D.
  cat >"$KELMTOR_XDIR/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard/>
</openbox_config>
XML
  local attempt
  for attempt in 1 2 3; do
    XDG_CONFIG_HOME="$KELMTOR_XDIR" openbox --config-file "$KELMTOR_XDIR/rc.xml" \
      >"$KELMTOR_XDIR/openbox.log" 2>&1 &
    KELMTOR_OPENBOX_PID=$!
    if _kelmtor_wait 100 _kelmtor_wm_ready; then
      echo "display: $DISPLAY with openbox is ready"
      return 0
    fi
    kill "$KELMTOR_OPENBOX_PID" 2>/dev/null || true
    wait "$KELMTOR_OPENBOX_PID" 2>/dev/null || true
  done
  echo "display: openbox did not start" >&2; cat "$KELMTOR_XDIR/openbox.log" >&2
  return 1
}

stop_display() {
  local pid
  for pid in ${KELMTOR_OPENBOX_PID:-} ${KELMTOR_XVFB_PID:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  KELMTOR_OPENBOX_PID=
  KELMTOR_XVFB_PID=
  [ -n "${KELMTOR_XDIR:-}" ] && rm -rf "$KELMTOR_XDIR"
  KELMTOR_XDIR=
}

# The display with a fresh Wine prefix of its own for the Windows programs.
#   start_display_with_wine   exports DISPLAY, WINEPREFIX and a quiet WINEDEBUG
#   stop_display_with_wine    waits for Wine's server (it ends by itself a few
#                             seconds after its last program) before the display goes
start_display_with_wine() {
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX WINEDEBUG=-all
  start_display
}

stop_display_with_wine() {
  /usr/lib/wine/wineserver -w 2>/dev/null || true
  stop_display
  [ -n "${WINEPREFIX:-}" ] && rm -rf "$WINEPREFIX"
  WINEPREFIX=
}
