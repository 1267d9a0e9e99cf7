#!/usr/bin/env bash
# Builds the libraries and the vexcld command, then checks and cleans the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release

vexcld=build/release/tools/vexcld
sample=examples/data/defects.off
out=build/release/defects-clean.off
"$vexcld" check "$sample"
"$vexcld" clean "$sample" -o "$out" --force
echo "cleaned mesh written to $out"
