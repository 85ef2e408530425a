# Nuvo Desktop: `make run` and `make test` do all set-up on a fresh Debian 12 machine.
SHELL := /bin/bash
.DEFAULT_GOAL := run

# The remote service the client and the host's policy point at; devservice by default.
SERVICE_ORIGIN ?= http://127.0.0.1:8787
export NUVO_SERVICE_ORIGIN := $(SERVICE_ORIGIN)
# Where people outside the app open the web edition (share links); the service serves it by default.
PUBLIC_WEB_ORIGIN ?= $(SERVICE_ORIGIN)
export NUVO_PUBLIC_WEB_ORIGIN := $(PUBLIC_WEB_ORIGIN)

HOST_BUILD      := build/host
HOST_TEST_BUILD := build/host-test
CMAKE_FLAGS     := -G Ninja -DNUVO_SERVICE_ORIGIN=$(SERVICE_ORIGIN)

.PHONY: run test build setup client host host-test devservice-build devservice bench fuzz lint clean

setup:
	@scripts/setup

client: setup
	cd client && npm run build

# Release build: no test hooks.
host: client
	cmake -S host -B $(HOST_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DNUVO_TEST_HOOKS=OFF
	cmake --build $(HOST_BUILD)

# Test build: prints the marker lines the window tests wait for.
host-test: client
	cmake -S host -B $(HOST_TEST_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVO_TEST_HOOKS=ON
	cmake --build $(HOST_TEST_BUILD)

devservice-build: setup
	cd devservice && npm run build

build: client host devservice-build

test: build host-test
	@scripts/test

# Formatting and lint rules of every language (make test runs it too).
lint: setup
	@scripts/lint

run: build
	@scripts/run

# The local service alone, in the foreground, with demo data and the browser edition.
devservice: client devservice-build
	cd devservice && npm start -- --demo --host 127.0.0.1 --port 8787

bench: host host-test
	@scripts/bench

# Each libFuzzer target for FUZZ_SECONDS (clang and its fuzzer runtime are installed on demand).
FUZZ_SECONDS ?= 60
fuzz: client
	@scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build client/dist devservice/dist
