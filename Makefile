# Front door over CMake. `make demo` and `make check` work on a fresh machine:
# missing build tools are installed with apt-get first.
PRESET   ?= release
BUILD     = build/$(PRESET)
APT_PKGS  = cmake ninja-build g++ clang bison re2c libgtest-dev libgmock-dev libclang-rt-14-dev dpkg-dev libassimp-dev assimp-utils
PREFIX   ?= /usr/local

.PHONY: all deps configure build demo check check-asan fuzz bench install package clean

all: build

# Installs whatever build tool is missing: directly as root, through sudo
# otherwise, and says so plainly when neither is possible.
deps:
	@missing=""; \
	for p in $(APT_PKGS); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; \
	  elif command -v sudo >/dev/null 2>&1; then SUDO="sudo"; \
	  else echo "error: need root or sudo to install:$$missing" >&2; exit 1; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing >/dev/null || \
	  { echo "error: apt-get could not install:$$missing" >&2; exit 1; }; \
	fi

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

check: build
	@ctest --preset $(PRESET)

check-asan:
	@$(MAKE) --no-print-directory check PRESET=asan

# Each libFuzzer target for FUZZ_SECONDS (default 600) seconds.
FUZZ_SECONDS ?= 600
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@sh fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# Times each tool on generated inputs (release build).
bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target all bench_tools
	@sh bench/run.sh build/release

# Installs the programs and manual pages under PREFIX (default /usr/local).
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Builds the Debian package, then installs it into a temporary root and runs
# each tool from there.
package: build
	@cd $(BUILD) && cpack >/dev/null && ls *.deb
	@sh tests/package_test.sh $(BUILD)/scene-converters_*.deb

demo: build
	@sh examples/demo.sh $(BUILD)

clean:
	rm -rf build
