#!/usr/bin/env bash
# Installs the udev rule that gives non-root users access to the USB plate, and reloads udev.
set -euo pipefail
cd "$(dirname "$0")"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo install -m 0644 udev/70-tensa42-plate.rules /etc/udev/rules.d/70-tensa42-plate.rules
if command -v udevadm >/dev/null 2>&1; then
  $sudo udevadm control --reload-rules || true
  $sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=0403 || true
fi
echo "Installed /etc/udev/rules.d/70-tensa42-plate.rules; unplug and replug the plate."
