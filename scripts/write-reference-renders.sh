#!/usr/bin/env bash
# Rewrites tests/references, the fixed program renders the reference test
# compares with.
#   write-reference-renders.sh          from the build folder ($KORVATH_BUILD, default build/)
#   write-reference-renders.sh COMMIT   from the engine as it was at COMMIT: that tree is
#                                       built in a temporary worktree with this tree's
#                                       render tool, so COMMIT needs nothing of the tool
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD
out=$here/tests/references
tool=tools/references

if [ $# -eq 0 ]; then
  build=${KORVATH_BUILD:-build}
  cmake --build "$build" --parallel "$(nproc)" --target korvath-reference-renders
  exec "$build/$tool/korvath-reference-renders" "$out"
fi

commit=$(git rev-parse --verify "$1^{commit}")
tree=$(mktemp -d "${TMPDIR:-/tmp}/korvath-references.XXXXXX")
cleanup() { git worktree remove --force "$tree" >/dev/null 2>&1 || true; rm -rf "$tree"; }
trap cleanup EXIT
git worktree add --detach "$tree" "$commit" >/dev/null

# The tool and the render definition come from this tree.
mkdir -p "$tree/$tool"
cp "$here/$tool/"* "$tree/$tool/"
cp "$here/tests/support/ReferenceRenders.h" "$here/tests/support/FillReferenceRenders.h" "$tree/tests/support/"
grep -qx 'add_subdirectory(references)' "$tree/tools/CMakeLists.txt" || echo 'add_subdirectory(references)' >> "$tree/tools/CMakeLists.txt"

cmake -S "$tree" -B "$tree/build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DKORVATH_BENCHMARKS=OFF >/dev/null
cmake --build "$tree/build" --parallel "$(nproc)" --target korvath-reference-renders
"$tree/build/$tool/korvath-reference-renders" "$out"
echo "references written from $commit"
