#!/usr/bin/env bash
# Sets the machine up, builds kelmtor and runs it; arguments go to kelmtor.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
exec "${KELMTOR_BUILD_DIR:-$ROOT/build}/bin/kelmtor" "$@"
