#!/usr/bin/env bash
# Builds the instrument for a browser with Debian's Emscripten: the
# instrument, real units, the scenario library and the web host as one
# WebAssembly module, its JavaScript API, the page, the shipped flights and
# lessons, and qtr5.html, the same page in one file that works opened from disk.
# Usage: scripts/build-web.sh [OUT]   (default build/web)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v em++ >/dev/null || { echo "build-web: em++ is missing (Debian package emscripten)" >&2; exit 2; }
command -v terser >/dev/null || { echo "build-web: terser is missing (Debian package terser)" >&2; exit 2; }
out="${1:-build/web}"
obj="$out/obj"
mkdir -p "$obj/include"
# Debian's Emscripten finds its JavaScript helpers here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# The JSON library is header-only: only its own folder, not all of /usr/include.
ln -sfn /usr/include/nlohmann "$obj/include/nlohmann"

flags=(-std=c++20 -Oz -flto -Wall -Wextra -Werror -fwasm-exceptions -Isrc -isystem "$obj/include")
sources=(src/core/*.cpp src/lcd/*.cpp src/sensors/*.cpp src/screens/*.cpp src/fly/*.cpp
         src/scenario/*.cpp src/frames/pbm.cpp src/web/*.cpp)
# Other flags than last time: every object again.
if [ "$(cat "$obj/flags" 2>/dev/null)" != "${flags[*]}" ]; then
  rm -f "$obj"/*.o
  echo "${flags[*]}" >"$obj/flags"
fi
objects=()
pids=()
# Objects are made again only when their source or a header is newer; two at a time.
for source in "${sources[@]}"; do
  object="$obj/$(echo "$source" | tr / _).o"
  objects+=("$object")
  if [ ! -f "$object" ] || [ -n "$(find "$source" src -name '*.h' -newer "$object" -print -quit)" ] ||
     [ "$source" -nt "$object" ]; then
    em++ "${flags[@]}" -c "$source" -o "$object" &
    pids+=($!)
    if [ ${#pids[@]} -ge 2 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

em++ "${flags[@]}" "${objects[@]}" -o "$obj/qtr5.js" \
  -sMODULARIZE=1 -sEXPORT_NAME=Qtr5Module -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 \
  -sFILESYSTEM=0 -sMALLOC=emmalloc -sEXPORTED_FUNCTIONS=_malloc,_free \
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8 \
  -sINCOMING_MODULE_JS_API=wasmBinary -sSUPPORT_ERRNO=0 -sTEXTDECODER=2 -sDYNAMIC_EXECUTION=0
# Once more to a fixed point: a kilobyte less than the link's one pass.
wasm-opt -Oz --converge --enable-exception-handling --enable-bulk-memory --enable-sign-ext \
  --enable-mutable-globals "$obj/qtr5.wasm" -o "$out/qtr5.wasm"
cat "$obj/qtr5.js" web/api/qtr5.js > "$out/qtr5.js"
cp web/page/* "$out/"
# A visitor downloads the scripts without their comments and long local
# names: a third less, gzipped. Top-level names stay, as other scripts and
# embedding pages use them.
for script in "$out/qtr5.js" $(cd web/page && ls *.js | sed "s|^|$out/|"); do
  terser "$script" --compress --mangle --ecma 2020 -o "$script.min"
  mv "$script.min" "$script"
done

# The shipped flights, and the one-file page.
/usr/bin/python3 - "$out" <<'PY'
import base64, glob, json, os, re, sys
out = sys.argv[1]
flights = []
for path in sorted(glob.glob("scenarios/flights/*.qtr")):
    text = open(path, encoding="utf-8").read()
    # The title: the first comment's words up to its first colon or full stop.
    title = os.path.basename(path)[:-4]
    for line in text.splitlines():
        if line.startswith("#"):
            title = re.split(r"[:.]", line.lstrip("# "))[0].strip() or title
            break
    # The golden frames it checks, by the names the script gives them.
    files = {}
    for golden in re.findall(r"^expect-frame\s+(\S+)", text, re.M):
        pbm = open(os.path.join(os.path.dirname(path), golden), encoding="ascii").read()
        # Rows of dots without their spaces, which plain PBM allows: a third smaller.
        files[golden] = "\n".join(line.replace(" ", "") if re.fullmatch(r"[01 ]+", line) else line
                                  for line in pbm.split("\n"))
    flights.append({"name": os.path.basename(path), "title": title, "text": text, "files": files})
# "</" written as "<\/" so that no text can end an inline script.
js = "window.QTR5_FLIGHTS = " + json.dumps(flights, indent=1).replace("</", "<\\/") + ";\n"
open(os.path.join(out, "flights.js"), "w", encoding="utf-8").write(js)

# The lessons, titled by their "# title:" line.
lessons = []
for path in sorted(glob.glob("lessons/*.qtr")):
    text = open(path, encoding="utf-8").read()
    title = re.search(r"^# title:\s*(.+)$", text, re.M)
    lessons.append({"name": os.path.basename(path)[:-4],
                    "title": title.group(1).strip() if title else os.path.basename(path)[:-4],
                    "text": text})
js = "window.QTR5_LESSONS = " + json.dumps(lessons, indent=1).replace("</", "<\\/") + ";\n"
open(os.path.join(out, "lessons.js"), "w", encoding="utf-8").write(js)

def read(name):
    return open(os.path.join(out, name), encoding="utf-8").read()

html = read("index.html")
wasm = base64.b64encode(open(os.path.join(out, "qtr5.wasm"), "rb").read()).decode()

def script(match):
    name = match.group(1)
    body = read(name)
    if "</script" in body.lower():
        sys.exit(f"build-web: {name} holds </script and cannot be inlined")
    before = f'<script>window.QTR5_WASM_BASE64 = "{wasm}";</script>\n' if name == "qtr5.js" else ""
    return before + "<script>\n" + body + "\n</script>"

def style(match):
    return "<style>\n" + read(match.group(1)) + "\n</style>"

html = re.sub(r'<script src="([^"/]+)"></script>', lambda m: script(m), html)
html = re.sub(r'<link rel="stylesheet" href="([^"/]+)">', lambda m: style(m), html)
if re.search(r'(src|href)="(?!#|data:)[^"]+"', html):
    sys.exit("build-web: qtr5.html would still load a file: " +
             re.search(r'(src|href)="[^"]+"', html).group(0))
open(os.path.join(out, "qtr5.html"), "w", encoding="utf-8").write(html)
PY
echo "build-web: $out: $(cd "$out" && ls index.html qtr5.html qtr5.js qtr5.wasm flights.js lessons.js | tr '\n' ' ')"
