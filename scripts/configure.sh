#!/usr/bin/env bash
# Configures and builds one configuration:
#   scripts/configure.sh [--target TARGET] DIR [cmake options...]
# Builds everything, or with --target only that target and what it needs.
set -euo pipefail
target=()
if [ "${1:-}" = "--target" ]; then
  target=(--target "$2")
  shift 2
fi
dir=$1; shift
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" "${target[@]}"
