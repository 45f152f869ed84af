# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what is missing, build the plug-ins, install them, start the app
#   make test   install what is missing, build and run every test
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
RELEASE_DIR ?= build-release
VST3_DIR ?= $(HOME)/.vst3
LV2_DIR ?= $(HOME)/.lv2
ARTEFACTS = $(RELEASE_DIR)/Sombrix2_artefacts/Release

.PHONY: deps run build-release install test contact-sheet clean

deps:
	@bash scripts/install-deps.sh

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target Sombrix2_VST3 Sombrix2_LV2 Sombrix2_Standalone

install: build-release
	mkdir -p $(VST3_DIR) $(LV2_DIR)
	rm -rf $(VST3_DIR)/Sombrix2.vst3 $(LV2_DIR)/Sombrix2.lv2
	cp -r $(ARTEFACTS)/VST3/Sombrix2.vst3 $(VST3_DIR)/
	cp -r $(ARTEFACTS)/LV2/Sombrix2.lv2 $(LV2_DIR)/
	@echo "Installed $(VST3_DIR)/Sombrix2.vst3 and $(LV2_DIR)/Sombrix2.lv2"

run: install
	@if [ -n "$$DISPLAY" ]; then \
		"$(ARTEFACTS)/Standalone/Sombrix2"; \
	else \
		echo "No display: built and installed; the Standalone app is $(ARTEFACTS)/Standalone/Sombrix2"; \
	fi

test: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_LOG_ASSERTIONS=ON
	cmake --build $(BUILD_DIR) -j$(JOBS)
	xvfb-run -a ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

# Redraws docs/contact-sheet.png, the faceplate with every control in place and a few frames of
# every picture, from the same generator that draws the embedded artwork.
contact-sheet: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_LOG_ASSERTIONS=ON
	cmake --build $(BUILD_DIR) -j$(JOBS) --target contact-sheet

# Benchmarks want an optimised build without assertion logging: they use the release tree.
bench: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_BUILD_TESTS=OFF -DSOMBRIX2_BUILD_BENCHMARKS=ON
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target sombrix2_bench
	$(RELEASE_DIR)/bench/sombrix2_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR)
