# Every target does its own set-up, so a fresh Debian 12 machine needs only `make run` or `make test`.
SHELL := /bin/bash
BUILD_DIR := build
JOBS ?= 2

.PHONY: setup web build package run test test-unit test-web test-integration bench fuzz clean

setup:
	@bash scripts/setup

web: setup
	cd web && npm run --silent build

build: web
	cmake --preset dev >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@test -x $(BUILD_DIR)/bin/moxlin-desktop && echo "built $(BUILD_DIR)/bin/moxlin-desktop"

# The Debian package of the release build: build-release/moxlin-desktop_<version>_<arch>.deb.
package: web
	@JOBS=$(JOBS) bash scripts/package

# The client against the local dev stack (Auth emulator, seed, devservice), which stops with it.
run: build
	@bash scripts/run-client

test: build
	@bash scripts/run-tests

bench: build
	@bash scripts/with-display node bench/run.mjs
	@bash scripts/with-display node bench/web-load.mjs
	@bash scripts/with-display node bench/sign-in.mjs
	@bash scripts/with-display node bench/relay.mjs
	@bash scripts/with-display node bench/sync.mjs
	node bench/devservice.mjs
	node bench/chat-store.mjs
	node bench/media-room.mjs

# Each fuzz target for FUZZ_SECONDS; an input that crashes one is filed in its corpus folder,
# which the unit tests replay from then on.
FUZZ_SECONDS ?= 300
fuzz: build
	@for name in upload_range storage_destination release_description; do \
	  mkdir -p $(BUILD_DIR)/host/fuzz/corpus/$$name && \
	  $(BUILD_DIR)/bin/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -max_len=4200 \
	    -artifact_prefix=host/fuzz/corpus/$$name/crash- \
	    $(BUILD_DIR)/host/fuzz/corpus/$$name host/fuzz/corpus/$$name || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR) build-release web/dist-desktop
