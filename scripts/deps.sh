#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing. The GUI
# suite's virtual display: Xvfb, openbox as its window manager, xdotool for XTEST input, ImageMagick
# for screenshots and their comparison, xclip to read the desktop's clipboard back.
# Extra package names given as arguments are installed too (CI's fuzz run adds clang).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config python3
  libsqlite3-dev sqlite3 libpcre2-dev
  libcairo2-dev libpango1.0-dev libharfbuzz-dev libpng-dev libgtk-3-dev fonts-dejavu-core fonts-liberation
  libxlsxwriter-dev libminizip-dev zlib1g-dev libisal-dev libxml2-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils zbar-tools
  xvfb openbox xdotool imagemagick xclip
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
