#!/usr/bin/env bash
# Sets everything up and runs the whole test suite three times: the normal
# build (g++), a Release build (g++), and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang++). The Release
# build is then packaged for Debian, and the package unpacked into a
# temporary root and run from there, Debian's package checker (lintian)
# must find nothing to warn about, and the manual pages are checked for
# warnings. Last every fuzz target runs for 20 s on its seed corpus
# (clang++, libFuzzer). Warnings are errors here.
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
# Installed below /usr, where the package puts it.
run build-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
run build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUEFPLATZ_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++

rm -f build-release/pruefplatz_*.deb
(cd build-release && cpack -G DEB) >build-release/cpack.log 2>&1 || {
  cat build-release/cpack.log
  exit 1
}
python3 tests/package/installed.py build-release/pruefplatz_*.deb
# Any error or warning fails; lintian's notes (its I: and P: tags) do not.
lintian --no-override --fail-on error,warning build-release/pruefplatz_*.deb
for page in doc/man/*.[1-8]; do
  warnings=$(groff -ww -b -z -man -t "$page" 2>&1)
  if [[ -n $warnings ]]; then
    echo "$page: $warnings"
    exit 1
  fi
done

cmake -S . -B build-fuzz -DPRUEFPLATZ_FUZZ=ON -DPRUEFPLATZ_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j"$jobs"
fuzz/run.sh build-fuzz 20
