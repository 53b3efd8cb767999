#!/usr/bin/env bash
# Sets everything up, builds the station and starts it. Without arguments
# COM2 is a pseudo-terminal at /tmp/pruefplatz-com2; any arguments are
# passed on instead (see build/pruefplatz --help).
set -euo pipefail
cd "$(dirname "$0")"
.ci/setup
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUEFPLATZ_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target pruefplatz
if (($# == 0)); then
  set -- --com2 pty:/tmp/pruefplatz-com2
fi
exec build/pruefplatz "$@"
