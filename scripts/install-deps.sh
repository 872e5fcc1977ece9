#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libgif-dev qt6-base-dev
          clang-14 libclang-rt-14-dev nlohmann-json3-dev clang-format-14)
# The Python client's tests (python/tests), run by Debian's own python3.
packages+=(python3-pytest)
# The icon's drawing tool, and checking the installed files, the manual pages
# and the .deb.
packages+=(qt6-svg-dev desktop-file-utils appstream dpkg-dev file man-db lintian)
# xmllint checks the JUnit XML of qtr5-run test against its schema.
packages+=(libxml2-utils)
# The host layer builds for a browser (scripts/check-wasm.sh, make web; terser
# makes its scripts smaller), and
# the browser suite drives Debian's own Chromium (make test-web).
packages+=(emscripten terser chromium chromium-driver python3-selenium)
[ "${1:-}" = "--window" ] && packages+=(qt6-qpa-plugins fonts-dejavu-core)
# scripts/measure-*.sh: the window under Xvfb, instructions by callgrind;
# qtr5-gif-bench: gifsicle, whose GIFs ours are measured against.
[ "${1:-}" = "--measure" ] && packages+=(qt6-qpa-plugins fonts-dejavu-core xvfb valgrind gifsicle)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
