#!/usr/bin/env bash
# Sets the machine up, builds kelmtor (the program alone: scripts/test.sh
# builds the tests and benchmarks) and runs it; arguments go to kelmtor.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" kelmtor
exec "${KELMTOR_BUILD_DIR:-$ROOT/build}/bin/kelmtor" "$@"
