#!/usr/bin/env bash
# Sets up the machine, builds the plug-in and the headless host, and renders the
# host's built-in 150 BPM kick pattern through the plug-in to out/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
mkdir -p out
build/tools/host/korvath-host --out out/demo.wav "$@"
