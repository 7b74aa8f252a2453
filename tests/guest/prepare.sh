#!/usr/bin/env bash
# Makes what the guest machine of the device tests boots: Debian's own kernel
# (the version linux-image-amd64 installs), just the modules the tests load
# (the 9p root, the overlay over it, uinput, evdev, the V4L2 core) with
# v4l2loopback built for that kernel from Debian's v4l2loopback-dkms, and a
# small initramfs around busybox. Everything lands in .cache/guest/KERNEL and
# is made again only for another kernel, module source or script.
#   bash tests/guest/prepare.sh        prints the folder
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
HERE=$ROOT/tests/guest
source "$ROOT/scripts/apt-sources.sh"  # as_root

apt_version() { LC_ALL=C apt-cache show --no-all-versions "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'; }
image_package() {
  LC_ALL=C apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}

IMAGE=$(image_package)
if [ -z "$IMAGE" ]; then
  as_root apt-get update -qq
  IMAGE=$(image_package)
fi
[ -n "$IMAGE" ] || { echo "guest: apt knows no linux-image-amd64" >&2; exit 1; }
KVER=${IMAGE#linux-image-}
FLAVOUR_HEADERS=linux-headers-$KVER
COMMON_HEADERS=$(LC_ALL=C apt-cache depends "$FLAVOUR_HEADERS" | awk '/Depends: linux-headers-.*-common/ { print $2; exit }')
KBUILD=$(LC_ALL=C apt-cache depends "$FLAVOUR_HEADERS" | awk '/Depends: linux-kbuild-/ { print $2; exit }')
LOOPBACK_VERSION=$(apt_version v4l2loopback-dkms)
[ -n "$COMMON_HEADERS" ] && [ -n "$KBUILD" ] && [ -n "$LOOPBACK_VERSION" ] ||
  { echo "guest: apt lacks the headers, kbuild or v4l2loopback-dkms of $KVER" >&2; exit 1; }

OUT=$ROOT/.cache/guest/$KVER
STAMP="$KVER $(apt_version "$IMAGE") $LOOPBACK_VERSION $(cat "$HERE/prepare.sh" "$HERE/init" | sha256sum | cut -d' ' -f1)"
if [ -f "$OUT/.stamp" ] && [ "$(cat "$OUT/.stamp")" = "$STAMP" ]; then
  echo "$OUT"
  exit 0
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/debs" "$WORK/x"
# apt's downloader drops its rights: the folder must be open to it.
chmod 0755 "$WORK"
chmod 0777 "$WORK/debs"
(cd "$WORK/debs" && apt-get download -qq "$IMAGE" "$FLAVOUR_HEADERS" "$COMMON_HEADERS" "$KBUILD" \
  v4l2loopback-dkms) >&2
for deb in "$WORK"/debs/*.deb; do dpkg-deb -x "$deb" "$WORK/x"; done

# v4l2loopback, built for the guest's kernel as DKMS would: the flavour's
# headers include the common ones by an absolute path, here the unpacked copy.
HEADERS=$WORK/x/usr/src/$FLAVOUR_HEADERS
sed -i "s|include /usr/src/|include $WORK/x/usr/src/|" "$HEADERS/Makefile"
LOOPBACK_SRC=$(ls -d "$WORK"/x/usr/src/v4l2loopback-*)
cp -r "$LOOPBACK_SRC" "$WORK/v4l2loopback"
make -s -C "$HEADERS" M="$WORK/v4l2loopback" modules >"$WORK/v4l2loopback.log" 2>&1 ||
  { tail -n 30 "$WORK/v4l2loopback.log" >&2; exit 1; }

# Only the modules the tests load, with what they depend on.
MODULES=$WORK/x/lib/modules/$KVER
mkdir -p "$MODULES/updates"
cp "$WORK/v4l2loopback/v4l2loopback.ko" "$MODULES/updates/"
depmod -b "$WORK/x" "$KVER"
WANTED=(virtio_pci 9pnet_virtio 9p overlay uinput evdev v4l2loopback)
needed=$(for m in "${WANTED[@]}"; do modprobe -d "$WORK/x" -S "$KVER" --show-depends "$m"; done |
  awk '$1 == "insmod" { print $2 }' | awk '!seen[$0]++')
rm -rf "$WORK/guest"
mkdir -p "$WORK/guest/lib/modules/$KVER"
cp "$MODULES"/modules.order "$MODULES"/modules.builtin* "$WORK/guest/lib/modules/$KVER/"
for ko in $needed; do
  rel=${ko#"$WORK/x/"}
  mkdir -p "$WORK/guest/$(dirname "$rel")"
  cp "$ko" "$WORK/guest/$rel"
done
depmod -b "$WORK/guest" "$KVER"

# The initramfs: busybox, the modules that reach the root, and the init script.
INITRD=$WORK/initrd
mkdir -p "$INITRD/bin" "$INITRD/modules"
cp /bin/busybox "$INITRD/bin/busybox"
for m in virtio_pci 9pnet_virtio 9p overlay; do
  modprobe -d "$WORK/guest" -S "$KVER" --show-depends "$m"
done | awk '$1 == "insmod" { print $2 }' | awk '!seen[$0]++' | while read -r ko; do
  cp "$ko" "$INITRD/modules/"
  echo "$(basename "$ko")" >>"$INITRD/modules/order"
done
cp "$HERE/init" "$INITRD/init"
chmod 0755 "$INITRD/init"

rm -rf "$OUT"
mkdir -p "$OUT"
cp "$WORK/x/boot/vmlinuz-$KVER" "$OUT/vmlinuz"
(cd "$INITRD" && find . | cpio -o -H newc --quiet | gzip -1) >"$OUT/initrd.gz"
cp -r "$WORK/guest/lib" "$OUT/lib"
echo "$STAMP" >"$OUT/.stamp"
echo "$OUT"
