#!/usr/bin/env bash
# Compiles what a browser page links (the instrument, real units and the
# scenario library) with Emscripten, warnings as errors: the host layer must
# stay free of Qt, zlib, giflib and the file system. No link yet.
# Usage: scripts/check-wasm.sh [WORKDIR]   (default: a scratch folder)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v em++ >/dev/null || { echo "check-wasm: em++ is missing (Debian package emscripten)" >&2; exit 2; }
work="${1:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/include" "$work/obj"
# Debian's Emscripten finds its JavaScript helpers here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# The JSON library is header-only: only its own folder, not all of /usr/include.
ln -sfn /usr/include/nlohmann "$work/include/nlohmann"
status=0
for source in src/core/*.cpp src/lcd/*.cpp src/sensors/*.cpp src/screens/*.cpp src/fly/*.cpp \
              src/scenario/*.cpp; do
  object="$work/obj/$(echo "$source" | tr / _).o"
  em++ -std=c++20 -Wall -Wextra -Werror -Isrc -isystem "$work/include" -c "$source" -o "$object" ||
    { echo "check-wasm: $source does not build for the browser" >&2; status=1; }
done
[ $status -eq 0 ] && echo "check-wasm: $(ls "$work/obj" | wc -l) files build with $(em++ --version | head -1 | sed 's/ (.*//')"
exit $status
