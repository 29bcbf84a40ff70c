# shellcheck shell=bash disable=SC2034
# What the demo scripts share (sourced): the build tree, the database and the pages' folder they
# run with (BUILD_DIR, DEMO_DB and DEMO_OUT, else build/, out/demo.db and out/), and the host
# scripts they play with their out/ paths moved into that folder.
build=${BUILD_DIR:-build}
out=${DEMO_OUT:-out}
db=${DEMO_DB:-$out/demo.db}
demo_scripts=
if [ "$out" != out ]; then
  demo_scripts=$(mktemp -d)
  trap 'rm -rf "$demo_scripts"' EXIT
fi
# host_script FILE: FILE itself when the pages go to out/, else a copy whose out/ paths name $out/.
host_script() {
  if [ -z "$demo_scripts" ]; then
    echo "$1"
    return
  fi
  sed "s#\([[:space:]]\)out/#\1$out/#g" "$1" >"$demo_scripts/$(basename "$1")"
  echo "$demo_scripts/$(basename "$1")"
}
# build_missing LIBRARY...: builds the tree when erphost or one of the libraries is not there.
build_missing() {
  local f
  for f in "$build/host/erphost" "$@"; do
    if [ ! -e "$f" ]; then
      cmake -S . -B "$build" -G Ninja >/dev/null
      cmake --build "$build"
      return
    fi
  done
}
# seed_missing: the demo's own database file, seeded when missing (a DEMO_DB given is used as it is).
seed_missing() {
  [ -n "${DEMO_DB:-}" ] || [ -f "$db" ] || "$build"/erpdb/erpdb-seed --out "$db"
}
