#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing. The GUI
# suite's virtual display: Xvfb, openbox as its window manager, xdotool for XTEST input, ImageMagick
# for screenshots and their comparison, x11-utils for a window's frame on the screen, xclip to read
# the desktop's clipboard back; the Portuguese, Spanish and English locales the toolkit's
# translations need.
# The server engine's client library and the server the server suites start a throwaway cluster
# of (scripts/pg_cluster.sh); the cluster the server package makes by itself is dropped. The
# role password's proof on a server derives its key with the system's crypto library (libssl-dev).
# Extra package names given as arguments are installed too (CI's fuzz run adds clang).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config python3
  libsqlite3-dev sqlite3 libpcre2-dev libpq-dev postgresql-15 libssl-dev
  libcairo2-dev libpango1.0-dev libharfbuzz-dev libpng-dev libgtk-3-dev fonts-dejavu-core fonts-liberation
  libxlsxwriter-dev libminizip-dev zlib1g-dev libisal-dev libxml2-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils zbar-tools
  xvfb openbox xdotool x11-utils imagemagick xclip locales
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
# The toolkit's own texts (the file chooser, key names) follow the run's language through these.
for loc in pt_BR es_ES en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
  fi
done
# The package's own cluster would be a server left running on the machine: the suites start theirs.
if command -v pg_lsclusters >/dev/null 2>&1 && pg_lsclusters -h 2>/dev/null | awk '$1 == "15" && $2 == "main"' | grep -q .; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO pg_dropcluster --stop 15 main
fi
