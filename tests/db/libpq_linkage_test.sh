#!/bin/sh
# Which programs link libpq: only the server engine's library does (a control that the check reads
# the dynamic section at all); the runtime, erphost, erpdb-seed and both plug-ins do not, and the
# server engine sits beside the runtime, where the registry loads it from.
# usage: libpq_linkage_test.sh READELF SERVER-ENGINE RUNTIME PROGRAM...
set -u
readelf=$1 server=$2 runtime=$3
shift 3
status=0
needs_libpq() { "$readelf" -d "$1" | grep 'NEEDED' | grep -q 'libpq\.so'; }
if ! needs_libpq "$server"; then
    echo "the server engine $server does not link libpq"
    status=1
fi
for program in "$runtime" "$@"; do
    if needs_libpq "$program"; then
        echo "$program links libpq"
        status=1
    fi
done
if [ "$(dirname "$server")" != "$(dirname "$runtime")" ]; then
    echo "the server engine $server is not beside the runtime $runtime"
    status=1
fi
exit $status
