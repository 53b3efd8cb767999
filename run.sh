#!/usr/bin/env bash
# Sets everything up, builds the station and the simulator and starts the
# station. Without arguments COM2 is a simulated GARNO 4 node (sim:garno);
# any arguments are passed on instead (see build/pruefplatz --help). The
# build's output goes to build/run.log and is shown only when it fails.
set -euo pipefail
cd "$(dirname "$0")"
.ci/setup
mkdir -p build
log=build/run.log
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUEFPLATZ_TESTS=OFF &&
  cmake --build build -j"$(nproc)" --target pruefplatz pruefplatz-sim; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (its output is in $log)" >&2
  exit 1
fi
if (($# == 0)); then
  set -- --com2 sim:garno
fi
exec build/pruefplatz "$@"
