#!/usr/bin/env bash
# Configures and builds kelmtor (Release) into build/.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
mkdir -p "$ROOT/.cache"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >"$ROOT/.cache/cmake-configure.log" 2>&1 \
  || { cat "$ROOT/.cache/cmake-configure.log" >&2; exit 1; }
cmake --build "$BUILD" -j"$(nproc)"
