#!/usr/bin/env bash
# Sets everything up and runs the whole test suite twice: a normal build
# (g++) and a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang++).
set -euo pipefail
cd "$(dirname "$0")"
.ci/setup
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUEFPLATZ_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUEFPLATZ_SANITIZE=ON -DPRUEFPLATZ_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
