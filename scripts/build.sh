#!/usr/bin/env bash
# Configures and builds kelmtor (Release) into build/: the targets named, or
# everything (the programs, tests, benchmarks and the desktop files).
#   bash scripts/build.sh                 everything
#   bash scripts/build.sh kelmtor         the window program alone
# It shows what it compiles, and the warnings and errors; nothing at all when
# everything is up to date. A compiler warning fails the build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
mkdir -p "$ROOT/.cache"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >"$ROOT/.cache/cmake-configure.log" 2>&1 \
  || { cat "$ROOT/.cache/cmake-configure.log" >&2; exit 1; }
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
# make's lines for targets that had nothing to do are left out.
cmake --build "$BUILD" -j"$(nproc)" "${targets[@]}" 2>&1 |
  { grep --line-buffered -vE '^\[ *[0-9]+%\] Built target |^Consolidate compiler generated dependencies of target ' || true; }
