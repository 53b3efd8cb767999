#!/usr/bin/env bash
# Sets everything up and runs the whole test suite three times: the normal
# build (g++), the Release build users make (g++), and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang++); then every fuzz
# target for 20 s on its seed corpus (clang++, libFuzzer). Warnings are
# errors here.
set -euo pipefail
cd "$(dirname "$0")"
.ci/setup
jobs=$(nproc)

run() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DPRUEFPLATZ_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

run build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run build-release -DCMAKE_BUILD_TYPE=Release
run build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUEFPLATZ_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++

cmake -S . -B build-fuzz -DPRUEFPLATZ_FUZZ=ON -DPRUEFPLATZ_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j"$jobs"
fuzz/run.sh build-fuzz 20
