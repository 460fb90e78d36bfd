#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again; works as root or through sudo.
set -euo pipefail

packages=(
  g++ cmake make pkg-config ninja-build git ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6opengl6-dev libgl-dev
  qt6-qpa-plugins libxkbcommon-dev
  libftdi1-dev libusb-1.0-0-dev
  libqt6sql6-sqlite libqt6sql6-psql libpq-dev postgresql
  qt6-httpserver-dev qt6-websockets-dev libsodium-dev chromium chromium-driver python3-selenium
  curl openssl
  debhelper dpkg-dev fakeroot lintian python3 man-db bash-completion
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils imagemagick poppler-utils xdotool openbox
  fonts-dejavu-core fonts-liberation
  # Names in other scripts on pages and pictures: Chinese, Japanese and Korean letters, and emoji
  # (outlines, so that a PDF keeps them as text).
  fonts-wqy-microhei fonts-symbola
  libreoffice-calc-nogui
  locales
)

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, for the tests of number formats.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $sudo sed -i 's/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $sudo locale-gen >/dev/null
fi
