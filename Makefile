# One command each: `make test` builds and runs every test, in the plain, the
# sanitizer, the clang and the optimised build, and fuzzes the scenario and
# the snapshot readers for a minute each; `make run` opens the simulator
# window; `make deb` makes the Debian package.
.PHONY: web test-web bench-web test test-dev test-asan test-clang test-release test-fuzz run build deps format bench pictures atlas icons deb

deps:
	@scripts/install-deps.sh

test: deps test-dev test-asan test-clang test-release test-fuzz test-web

test-dev:
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev

test-asan:
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

test-clang:
	cmake --preset clang
	cmake --build --preset clang
	ctest --preset clang

# What a packager builds, here with warnings as errors: -O3 finds other ones.
test-release:
	cmake --preset release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build --preset release
	ctest --preset release

deb: deps
	cmake --preset release
	cmake --build --preset release
	cpack --preset release

# Draws the icon's PNG sizes in packaging/icons again from its SVG.
icons: deps
	cmake --preset dev
	cmake --build --preset dev --target icons

# A minute of the scenario reader and a minute of the snapshot reader under
# libFuzzer, seeded from the scenarios, the runner cases and saved snapshots;
# any finding stops it with a crash-* file in build/fuzz.
test-fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz
	rm -rf build/fuzz/corpus build/fuzz/seeds build/fuzz/corpus-snapshot
	mkdir -p build/fuzz/corpus build/fuzz/seeds build/fuzz/corpus-snapshot
	cp scenarios/*.qtr tests/runner/*.qtr build/fuzz/seeds/
	build/fuzz/fuzz/qtr5-fuzz-script -seed=1 -max_total_time=60 -max_len=4096 -timeout=10 \
	    -artifact_prefix=build/fuzz/ build/fuzz/corpus build/fuzz/seeds
	build/fuzz/fuzz/qtr5-fuzz-snapshot -seed=1 -max_total_time=60 -max_len=16384 -timeout=10 \
	    -artifact_prefix=build/fuzz/ build/fuzz/corpus-snapshot fuzz/seeds/snapshot

# The instrument in a browser: build/web (index.html, qtr5.js, qtr5.wasm, the
# page, flights.js and qtr5.html, the whole page in one file).
web: deps
	scripts/build-web.sh

# The browser suite: headless Chromium through Selenium over build/web, the
# page's play() against qtr5-run frame by frame (so the dev runner first).
test-web: web
	cmake --preset dev
	cmake --build --preset dev --target qtr5-run
	cd tests/web && /usr/bin/python3 -m pytest -q -p no:cacheprovider

# Page weight, first frame, unpaced passes against qtr5-run, CPU at the
# default pace: printed, one run.
bench-web: web
	cmake --preset release
	cmake --build --preset release --target qtr5-run
	/usr/bin/python3 bench/web/bench_web.py

build: deps
	cmake --preset dev
	cmake --build --preset dev

run:
	@scripts/install-deps.sh --window
	cmake --preset dev
	cmake --build --preset dev --target qtr5
	./build/dev/src/app/qtr5

# The benchmarks of the dev build, then the unpaced window against the
# headless runner, offscreen and under Xvfb, in an optimised build.
bench: deps
	@scripts/install-deps.sh --measure
	cmake --preset dev
	cmake --build --preset dev --target qtr5-bench
	./build/dev/bench/qtr5-bench
	cmake --build --preset dev --target qtr5-window-bench && ./build/dev/bench/qtr5-window-bench
	cmake --build --preset dev --target qtr5-gif-bench && ./build/dev/bench/qtr5-gif-bench
	cmake --build --preset dev --target qtr5-suite-bench && ./build/dev/bench/qtr5-suite-bench
	cmake --build --preset dev --target qtr5-serve-bench && ./build/dev/bench/qtr5-serve-bench
	cmake --preset release
	cmake --build --preset release --target qtr5 qtr5-run
	BUILD=build/release scripts/measure-window.sh --unpaced

# Draws every picture in docs/images again (the atlas included) from the
# instrument's frames; the docs.pictures test fails until they are committed.
pictures atlas: deps
	cmake --preset dev
	cmake --build --preset dev --target qtr5-run qtr5-atlas qtr5-sheets
	cmake -DSOURCE=. -DOUT=. -DRUNNER=build/dev/src/run/qtr5-run \
	      -DATLAS=build/dev/tools/qtr5-atlas -DSHEETS=build/dev/tools/qtr5-sheets \
	      -P tools/pictures.cmake

format:
	clang-format-14 -i $$(git ls-files '*.cpp' '*.h')
