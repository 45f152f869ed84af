# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what is missing, build the plug-ins, install them, start the app
#   make test   install what is missing, build and run every test
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
RELEASE_DIR ?= build-release
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
VST3_DIR ?= $(HOME)/.vst3
LV2_DIR ?= $(HOME)/.lv2
# Where VST3 hosts look for a plug-in's presets (the factory bank as .vstpreset files).
VST3_PRESET_DIR ?= $(VST3_DIR)/presets/Harrowdale/Sombrix2
BIN_DIR ?= $(HOME)/.local/bin
MAN_DIR ?= $(HOME)/.local/share/man/man1
ARTEFACTS = $(RELEASE_DIR)/Sombrix2_artefacts/Release
VST3_FACTORY_PRESETS = $(RELEASE_DIR)/factory-presets/vst3

.PHONY: deps run build-release install deb demo test test-asan test-tsan fuzz bench soak contact-sheet clean

deps:
	@bash scripts/install-deps.sh

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target Sombrix2_VST3 Sombrix2_LV2 Sombrix2_Standalone sombrix2-render \
		sombrix2_factory_presets

install: build-release
	mkdir -p $(VST3_DIR) $(LV2_DIR)
	rm -rf $(VST3_DIR)/Sombrix2.vst3 $(LV2_DIR)/Sombrix2.lv2
	cp -r $(ARTEFACTS)/VST3/Sombrix2.vst3 $(VST3_DIR)/
	cp -r $(ARTEFACTS)/LV2/Sombrix2.lv2 $(LV2_DIR)/
	@# Hosts save the user's own VST3 presets into the same folder: only ours are replaced.
	mkdir -p "$(VST3_PRESET_DIR)"
	cp $(VST3_FACTORY_PRESETS)/*.vstpreset "$(VST3_PRESET_DIR)/"
	install -D -m 755 $(RELEASE_DIR)/sombrix2-render $(BIN_DIR)/sombrix2-render
	install -D -m 644 $(RELEASE_DIR)/sombrix2-render.1 $(MAN_DIR)/sombrix2-render.1
	@echo "Installed $(VST3_DIR)/Sombrix2.vst3, $(LV2_DIR)/Sombrix2.lv2, the factory presets in $(VST3_PRESET_DIR), $(BIN_DIR)/sombrix2-render and its manual page"

# The Debian package from the release build, beside this Makefile, and lintian's verdict on it
# (errors fail; the README explains the warnings).
deb: build-release
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target sombrix2_deb
	rm -f sombrix2_*.deb
	cp $(RELEASE_DIR)/sombrix2_*.deb .
	lintian --fail-on error --tag-display-limit 0 sombrix2_*.deb

# Four seconds of a sawtooth fifth with tremolo and pink-noise hits, synthesised with sox, through
# a warm setting: low lift, a mid dip, air, a touch of Type A drive at 2x.
DEMO_DIR = $(RELEASE_DIR)/demo
demo: build-release
	mkdir -p $(DEMO_DIR)
	sox -q -n -r 48000 -c 2 -b 24 $(DEMO_DIR)/chords.wav synth 4 sawtooth A2 sawtooth E3 tremolo 2 60 fade 0.02 4 0.3 gain -4
	sox -q -n -r 48000 -c 2 -b 24 $(DEMO_DIR)/hits.wav synth 0.08 pinknoise fade 0 0.08 0.07 pad 0 0.42 repeat 7 gain -8
	sox -q -m $(DEMO_DIR)/chords.wav $(DEMO_DIR)/hits.wav $(DEMO_DIR)/demo-in.wav
	$(RELEASE_DIR)/sombrix2-render --compensate-latency \
		--set os=2x --set "lcutswitcH power=on" --set knob12=40 \
		--set knob1=110 --set knob5=4 --set knob9=0.7 --set knob2=400 --set knob6=-3 --set knob10=1 \
		--set knob3=3500 --set knob7=2 --set knob11=0.8 --set knob4=12000 --set knob8=5 \
		--set "dswitcH power=on" --set knob16=1.4 \
		$(DEMO_DIR)/demo-in.wav $(DEMO_DIR)/demo-out.wav
	@echo "Demo: $(DEMO_DIR)/demo-in.wav through Sombrix2 -> $(DEMO_DIR)/demo-out.wav"

run: install demo
	@if [ -n "$$DISPLAY" ]; then \
		"$(ARTEFACTS)/Standalone/Sombrix2"; \
	else \
		echo "No display: built and installed; the Standalone app is $(ARTEFACTS)/Standalone/Sombrix2"; \
	fi

test: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_LOG_ASSERTIONS=ON
	cmake --build $(BUILD_DIR) -j$(JOBS)
	xvfb-run -a ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)
	$(MAKE) test-asan test-tsan fuzz

# The sanitizer trees build only what they run, not the plug-in formats, at -O1 with line tables
# only, to keep CI's build time down. The build-time picture generator runs instrumented too; its
# leaks at exit are not ours to report.
SANITIZER_TREE = -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
	"-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" -DSOMBRIX2_LOG_ASSERTIONS=ON -DSOMBRIX2_BUILD_BENCHMARKS=OFF

# The whole unit test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_DIR) $(SANITIZER_TREE) -DSOMBRIX2_SANITIZERS=ON
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(ASAN_DIR) -j$(JOBS) --target sombrix2_tests sombrix2_concurrency_tests
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		xvfb-run -a $(ASAN_DIR)/tests/sombrix2_tests
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		xvfb-run -a $(ASAN_DIR)/tests/sombrix2_concurrency_tests

# The audio thread against the message thread, under ThreadSanitizer.
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) $(SANITIZER_TREE) -DSOMBRIX2_TSAN=ON
	cmake --build $(TSAN_DIR) -j$(JOBS) --target sombrix2_concurrency_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
		xvfb-run -a $(TSAN_DIR)/tests/sombrix2_concurrency_tests

# A bounded libFuzzer run over the state restore, seeded with real blobs, then over the pasted and
# typed settings text, then over the audio files the render tool reads, each for a third of
# FUZZ_SECONDS. FUZZ_SECONDS=600 for a longer one.
FUZZ_OPTIONS = -max_total_time=$$(( $(FUZZ_SECONDS) / 3 )) -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) $(SANITIZER_TREE) -DSOMBRIX2_FUZZ=ON -DSOMBRIX2_BUILD_TESTS=OFF
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(FUZZ_DIR) -j$(JOBS) --target sombrix2_state_fuzzer \
		sombrix2_settings_text_fuzzer sombrix2_audio_file_fuzzer
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/settings-corpus $(FUZZ_DIR)/audio-corpus
	$(FUZZ_DIR)/fuzz/sombrix2_state_fuzzer $(FUZZ_DIR)/corpus fuzz/seeds $(FUZZ_OPTIONS) -artifact_prefix=$(FUZZ_DIR)/
	$(FUZZ_DIR)/fuzz/sombrix2_settings_text_fuzzer $(FUZZ_DIR)/settings-corpus fuzz/settings-seeds $(FUZZ_OPTIONS) \
		-artifact_prefix=$(FUZZ_DIR)/settings-
	$(FUZZ_DIR)/fuzz/sombrix2_audio_file_fuzzer $(FUZZ_DIR)/audio-corpus fuzz/audio-seeds $(FUZZ_OPTIONS) \
		-artifact_prefix=$(FUZZ_DIR)/audio-

# Redraws docs/contact-sheet.png, the faceplate with every control in place and a few frames of
# every picture, from the same generator that draws the embedded artwork.
contact-sheet: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_LOG_ASSERTIONS=ON
	cmake --build $(BUILD_DIR) -j$(JOBS) --target contact-sheet

# Pictures of the editor, painted by the editor itself with no window: a fresh instance at 0.5x,
# 0.75x and 1.5x and one at a characteristic setting. docs/ keeps the 0.75x and the characteristic
# one for the README.
.PHONY: screenshots
screenshots: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_LOG_ASSERTIONS=ON
	cmake --build $(BUILD_DIR) -j$(JOBS) --target sombrix2-screenshots
	$(BUILD_DIR)/sombrix2-screenshots $(BUILD_DIR)/screenshots
	cp $(BUILD_DIR)/screenshots/editor-0.75x.png $(BUILD_DIR)/screenshots/editor-characteristic.png \
		$(BUILD_DIR)/screenshots/editor-workflow-0.75x.png $(BUILD_DIR)/screenshots/editor-workflow-1.5x.png docs/

# The response curves of a few factory presets shown in the README, drawn by sombrix2-render from
# the bank that a new preset folder (here in a throwaway home) receives.
CURVE_PRESETS = "Warm Master" "Vocal Presence" "Kick Weight" "Mud Cut"
.PHONY: curves
curves: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_LOG_ASSERTIONS=ON
	cmake --build $(BUILD_DIR) -j$(JOBS) --target sombrix2-render
	home=$$(mktemp -d) && trap 'rm -rf "$$home"' EXIT && \
	HOME=$$home $(BUILD_DIR)/sombrix2-render --list-params > /dev/null && \
	for name in $(CURVE_PRESETS); do \
		HOME=$$home $(BUILD_DIR)/sombrix2-render --preset "$$home/Documents/Harrowdale/Presets/Sombrix2/$$name.rcp" \
			--size 800x400 --response "docs/response-$$(echo "$$name" | tr 'A-Z ' 'a-z-').png" || exit 1; \
	done

# Benchmarks want an optimised build without assertion logging: they use the release tree.
bench: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_BUILD_TESTS=OFF -DSOMBRIX2_BUILD_BENCHMARKS=ON
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target sombrix2_bench
	$(RELEASE_DIR)/bench/sombrix2_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# An hour of a mixing session, 32 instances, Sombrix2's VST3 at 1x and at 8x and then x42 fil4 and
# LSP's parametric equaliser through the same workload, and a table. SOAK_SECONDS=600 for less.
SOAK_SECONDS ?= 3600
SOAK_INSTANCES ?= 32
soak: deps
	tools/soak/soak_with_peers.sh --seconds $(SOAK_SECONDS) --instances $(SOAK_INSTANCES)

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR)
