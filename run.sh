#!/usr/bin/env bash
# Sets everything up, builds the station and the simulator and starts the
# station. Without arguments COM2 is a simulated GARNO 4 node (sim:garno);
# any arguments are passed on instead (see build/pruefplatz --help).
set -euo pipefail
cd "$(dirname "$0")"
.ci/setup
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUEFPLATZ_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target pruefplatz pruefplatz-sim
if (($# == 0)); then
  set -- --com2 sim:garno
fi
exec build/pruefplatz "$@"
