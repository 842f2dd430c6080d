#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Does nothing when they are all present already.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config python3 lld
  qt6-base-dev libgl-dev qt6-l10n-tools qt6-translations-l10n
  libsqlite3-dev sqlite3 libpq-dev postgresql
  libgtest-dev libgmock-dev libbenchmark-dev
  locales-all tzdata fonts-dejavu-core fonts-noto-cjk
  poppler-utils clang
  xvfb xauth xdotool libx11-dev x11-xkb-utils xkb-data
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
