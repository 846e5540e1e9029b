#!/usr/bin/env bash
# Refreshes the README's pictures: runs the editor tests that render them into
# the build folder ($KORVATH_BUILD, default build/), then copies each render
# that docs/pictures.txt names over its picture in docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KORVATH_BUILD:-build}

cmake --build "$build" --parallel "$(nproc)" --target KorvathUnitTests
ctest --test-dir "$build" --output-on-failure -L editor-renders

grep -v '^#' docs/pictures.txt | while read -r picture render; do
  [ -n "$picture" ] || continue
  cp "$build/$render" "docs/$picture"
  echo "docs/$picture <- $build/$render"
done
