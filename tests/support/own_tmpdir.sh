#!/bin/sh
# Runs a program in a temporary folder of its own (TMPDIR and the working folder), removed when
# it ends: a program that keeps files under fixed names there (the bench programs' seeded databases
# and PDFs, the generator's output) then never meets another run's, nor another program of one run.
dir=$(mktemp -d "${TMPDIR:-/tmp}/relp-run-XXXXXX") || exit 1
prog=$1
shift
case "$prog" in /*) ;; *) prog=$(pwd)/$prog ;; esac
(cd "$dir" && TMPDIR=$dir exec "$prog" "$@")
rc=$?
rm -rf "$dir"
exit $rc
