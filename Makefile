# Every target does its own set-up, so a fresh Debian 12 machine needs only `make run` or `make test`.
SHELL := /bin/bash
BUILD_DIR := build
JOBS ?= 2

.PHONY: setup web build run test test-unit test-web test-integration bench clean

setup:
	@bash scripts/setup

web: setup
	cd web && npm run --silent build

build: web
	cmake --preset dev >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@test -x $(BUILD_DIR)/bin/moxlin-desktop && echo "built $(BUILD_DIR)/bin/moxlin-desktop"

# The client against the local dev stack (Auth emulator, seed, devservice), which stops with it.
run: build
	@bash scripts/run-client

test: build
	@bash scripts/run-tests

bench: build
	@bash scripts/with-display node bench/run.mjs
	node bench/devservice.mjs

clean:
	rm -rf $(BUILD_DIR) web/dist-desktop
