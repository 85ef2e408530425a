# Nuvo Desktop: `make run` and `make test` do all set-up on a fresh Debian 12 machine.
SHELL := /bin/bash
.DEFAULT_GOAL := run

# The remote service the client and the host's policy point at; devservice by default.
SERVICE_ORIGIN ?= http://127.0.0.1:8787
export NUVO_SERVICE_ORIGIN := $(SERVICE_ORIGIN)
# Where people outside the app open the web edition (share links); the service serves it by default.
PUBLIC_WEB_ORIGIN ?= $(SERVICE_ORIGIN)
export NUVO_PUBLIC_WEB_ORIGIN := $(PUBLIC_WEB_ORIGIN)

# Every target runs the Node.js and npm that scripts/node pins (scripts/setup installs them), never
# the system's: Debian 12's own Node is too old for the client's tools.
export PATH := $(CURDIR)/scripts/node/node_modules/.bin:$(PATH)
# The ONNX runtime for Node carries its CPU binaries in the package; its install step would
# otherwise fetch GPU libraries from outside the npm registry, which the build never uses.
export ONNXRUNTIME_NODE_INSTALL := skip

HOST_BUILD      := build/host
HOST_TEST_BUILD := build/host-test
SIDECAR_BUILD   := build/sidecar
CMAKE_FLAGS     := -G Ninja -DNUVO_SERVICE_ORIGIN=$(SERVICE_ORIGIN)

.PHONY: run run-check test build setup client host host-test sidecar devservice-build devservice bench fuzz lint clean package

setup:
	@scripts/setup

# Each build step runs only when its inputs changed since it last succeeded (a stamp under build/).
STAMPS := build/stamps
CLIENT_INPUTS := $(shell find client -path client/node_modules -prune -o -path client/dist -prune \
	-o -path client/e2e -prune -o -path client/test-results -prune -o -type f -print 2>/dev/null)
DEVSERVICE_INPUTS := $(shell find devservice/src devservice/package.json devservice/package-lock.json \
	devservice/tsconfig*.json -type f 2>/dev/null)

# The client has the service's and the web edition's addresses built in: a new one is a changed input.
ORIGIN_STAMP := $(STAMPS)/origin-$(subst /,_,$(subst :,_,$(SERVICE_ORIGIN)--$(PUBLIC_WEB_ORIGIN)))
$(ORIGIN_STAMP):
	@mkdir -p $(STAMPS) && rm -f $(STAMPS)/origin-* && touch $@

$(STAMPS)/client: $(CLIENT_INPUTS) $(ORIGIN_STAMP) | setup
	cd client && npm run build
	@mkdir -p $(STAMPS) && touch $@

$(STAMPS)/devservice: $(DEVSERVICE_INPUTS) | setup
	cd devservice && npm run build
	@mkdir -p $(STAMPS) && touch $@

client: $(STAMPS)/client

# Release build: no test hooks.
host: client
	cmake -S host -B $(HOST_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DNUVO_TEST_HOOKS=OFF
	cmake --build $(HOST_BUILD)

# Test build: prints the marker lines the window tests wait for.
host-test: client
	cmake -S host -B $(HOST_TEST_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVO_TEST_HOOKS=ON
	cmake --build $(HOST_TEST_BUILD)

# The local model server, placed beside the host. llama.cpp is built once per build directory.
sidecar: setup
	cmake -S sidecar -B $(SIDECAR_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(SIDECAR_BUILD) --target nuvo-llm-server nuvo-llm-server-test
	mkdir -p $(HOST_BUILD) && cp -p $(SIDECAR_BUILD)/nuvo-llm-server $(HOST_BUILD)/nuvo-llm-server

devservice-build: $(STAMPS)/devservice

build: client host sidecar devservice-build

# No suite runs the release program, so the test run does not build it (the window tests use the
# test build; the desktop end-to-end suite builds its own against the service it starts); the
# package suite installs the Debian package, which carries a release build of its own.
test: client host-test sidecar devservice-build package
	@scripts/test

# The Debian package (build/package/nuvo-desktop_VERSION_ARCH.deb): a release build of the host that
# leaves its updates to the package manager, with the local model server beside it.
package: client sidecar
	@scripts/package build/package

# Formatting and lint rules of every language (make test runs it too).
lint: setup
	@scripts/lint

# The address is checked first, so a taken port is reported before the build, not after it.
run: run-check build
	@scripts/run

run-check:
	@scripts/run --check

# The local service alone, in the foreground, with demo data and the browser edition.
devservice: client devservice-build
	cd devservice && npm start -- --demo --host 127.0.0.1 --port 8787

bench: host host-test sidecar
	@scripts/bench

# Each libFuzzer target for FUZZ_SECONDS (clang and its fuzzer runtime are installed on demand).
FUZZ_SECONDS ?= 60
fuzz: client
	@scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build client/dist devservice/dist
