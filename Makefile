# The two commands of the README, and their companions.
#   make run    install what is missing, build, play the app on its own data
#   make app    install what is missing, build, open the app in a desktop window
#   make test   install what is missing, build, run every test
#   make screenshots  play the road afresh and copy the README's pictures
#               from its shots into docs/
#   make bench  build and run the benchmarks (never part of CI), then one table
#               of every figure with its aim, met or missed (also written as
#               build-bench/bench-table.md); it fails when a benchmark errored
#   make asan   build with AddressSanitizer + UBSan in build-asan/ and run the tests, leaks checked
#   make tsan   build with ThreadSanitizer (clang) in build-tsan/ and run the threaded folders' tests
#   make fuzz   build the fuzz targets with clang in build-fuzz/ and run each for a bounded time

BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 60
# Interleaved rounds (one run of ours, one of the peer) each bench figure is
# the median of, and the seconds each run of a round lasts at least.
BENCH_ROUNDS ?= 5
BENCH_MIN_TIME ?= 0.2

.PHONY: all deps configure build player run screenshots app test bench asan tsan fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# What make run and make app need, and no test program: the player, the
# app's data and the demo songs with the tools that make them (the target is
# in Classes/CMakeLists.txt). The build folder is configured once; after that
# the build itself configures again when a CMake file changed.
player: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target player-with-data

# The app plays on its own data (build/Data, from Data/App) on the OpenGL ES
# device (Mesa), from a fresh home, with the demo songs (build/DemoSongs) as
# its music library and its sound written to a WAV file: the road of
# Data/App/road.txt taps, drags and waits through it as a user would (start,
# a song picked and exported, the mixer and a preset, play and pause, the
# track saved, back to quit), logging every step and keeping its shots.
RUN_FOLDER ?= $(BUILD)/run
RUN_SONG   ?= Café 日本 ☃ Ünïcödé.wav

run: player
	rm -rf $(RUN_FOLDER) && mkdir -p $(RUN_FOLDER)
	./$(BUILD)/Classes/orvan-player -datafolder $(BUILD)/Data -app-home $(RUN_FOLDER)/home \
	  -music-library $(BUILD)/DemoSongs -pick-songs "$(RUN_SONG)" -audio-output wav:$(RUN_FOLDER)/sound.wav \
	  -road Data/App/road.txt -framefolder $(RUN_FOLDER)/shots
	@echo "The shots: $(RUN_FOLDER)/shots; the sound: $(RUN_FOLDER)/sound.wav; the saved track: $(RUN_FOLDER)/home/Documents"

# The README's pictures are the road's shots, never made by hand: each
# SHOT:FILE pair copies $(RUN_FOLDER)/shots/SHOT.png to docs/FILE.png, from
# the road just played.
SCREENSHOTS ?= main:main-screen

screenshots: run
	@set -e; for pair in $(SCREENSHOTS); do \
	  cp "$(RUN_FOLDER)/shots/$${pair%%:*}.png" "docs/$${pair#*:}.png"; \
	  echo "docs/$${pair#*:}.png: the road's $${pair%%:*} shot"; \
	done

# The player in a window for a person (X11): the mouse is a finger, the keys
# and typed text go to the app, the sound to the sound device, and the media
# picker is a list of the songs in the window. Its switches are in
# Classes/CMakeLists.txt; its home (settings, saved tracks) is build/app-home.
app: player
	./$(BUILD)/orvan-app

# ctest runs every test in a process of its own; then each test program runs
# whole, all its tests in one process as a developer runs it from a shell, so
# that a test that passes only alone fails here too.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	@bash scripts/run-test-programs.sh $(BUILD) $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVAN_BENCH=ON -DORVAN_TESTS=OFF $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)
	@rm -f build-bench/summary.tsv build-bench/bench-table.md
	@for b in build-bench/bench/bench_*; do echo "== $$b"; \
	  ORVAN_BENCH_ROUNDS=$(BENCH_ROUNDS) ORVAN_BENCH_SUMMARY=$(CURDIR)/build-bench/summary.tsv $$b --benchmark_min_time=$(BENCH_MIN_TIME) || \
	  printf '%s\texited with status %s\t\t\tfailed\n' "$${b##*/}" "$$?" >> build-bench/summary.tsv; done
	@ORVAN_BENCH_ROUNDS=$(BENCH_ROUNDS) ORVAN_BENCH_MIN_TIME=$(BENCH_MIN_TIME) bash scripts/bench-summary.sh build-bench/summary.tsv build-bench/bench-table.md

# The leak checker's thread-local roots skip the dynamic TLS of libraries
# loaded at run time: one such block in the OpenGL ES tests reads back with a bogus
# range and the checker's tracer faults on it at exit. Our code's own TLS is
# static and still scanned (the engine library's too: every program loads it
# at start-up); fewer roots can only add reports, never hide one. The engine
# is linked once, as a shared library: the build folder stays under 15 GB.
ASAN_ENV = ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVAN_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 900
	@$(ASAN_ENV) bash scripts/run-test-programs.sh build-asan $(JOBS) 1800

# Every folder's tests run under the thread sanitizer: most of the engine's
# folders start threads of their own or run on the job queue's workers (the
# Animator and director jobs, the threaded device's worker, the GI kit's
# threads, networking, analytics, the app's scripts), and a race in a folder
# left out is a race nobody sees. TSAN_LABELS narrows the run by label (a
# ctest regular expression, e.g. '^Core$$|^Audio$$'). A few tests skip
# themselves under the sanitizer, each saying why (a fork from a process with
# threads, a thread detaching itself after a failed self-join, the
# sanitizer's own heap serving new and delete, its shadow memory counted in
# the resident size). scripts/tsan.supp lists only races in libraries outside
# the project.
TSAN_LABELS ?= .

tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVAN_TSAN=ON $(CMAKE_ARGS)
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" ctest --output-on-failure -j $(JOBS) --timeout 900 -L '$(TSAN_LABELS)'

# Each target starts from its seed corpus (made by the build with our own
# writers), its dictionary and the inputs of earlier findings kept in
# fuzz/regressions/; inputs it finds are kept in build-fuzz/corpus/. A single
# allocation above FUZZ_MALLOC_MB, or one input running past FUZZ_TIMEOUT
# seconds, counts as a failure: sizes read from a file must be checked before
# memory or time is spent on them. Every target runs, FUZZ_JOBS at a time,
# whatever the others found; the run fails at the end naming those that
# found something (FUZZ_TARGETS picks some by name, e.g. "font_face export").
FUZZ_MALLOC_MB ?= 512
FUZZ_TIMEOUT ?= 5
FUZZ_JOBS ?= 1
FUZZ_TARGETS ?=

fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVAN_FUZZ=ON -DORVAN_TESTS=OFF $(CMAKE_ARGS)
	cmake --build build-fuzz -j $(JOBS)
	@bash scripts/run-fuzz.sh $(FUZZ_SECONDS) $(FUZZ_TIMEOUT) $(FUZZ_MALLOC_MB) $(FUZZ_JOBS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) build-asan build-tsan build-bench build-fuzz
