# Front door over CMake. Each target first checks for the tools it needs
# (tools/deps.sh) and installs what is missing with apt-get where apt exists.
PRESET       ?= release
PREFIX       ?= /usr/local
FUZZ_SECONDS ?= 600
BUILD         = build/$(PRESET)

# Package timestamps come from the last commit, so two builds of one commit
# give identical packages.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif

# What deps checks for; targets add to it. The importers are built by default.
# The presets dev, clang and asan always build the tests; release builds them
# once `make check` has asked for them (or whenever GoogleTest is installed),
# so that `make demo` and `make install` never need GoogleTest.
NEEDS = build importers
ifneq ($(filter clang asan fuzz,$(PRESET)),)
NEEDS += clang
endif
ifneq ($(filter dev clang asan,$(PRESET)),)
NEEDS += test
endif
CONFIGURE_FLAGS =

.PHONY: all help deps configure build demo check check-asan fuzz bench install uninstall \
        package package-reproducible format format-check clean

all: build

help:
	@echo "Targets:"
	@echo "  demo        build, then run the programs on examples/ (programs in $(BUILD)/bin/)"
	@echo "  build       build the PRESET (default target)"
	@echo "  check       build, then run every test through ctest"
	@echo "  check-asan  check under the address and undefined-behaviour sanitizers"
	@echo "  fuzz        run each libFuzzer target for FUZZ_SECONDS"
	@echo "  bench       time each program on generated inputs"
	@echo "  install     install programs and manual pages under PREFIX"
	@echo "  uninstall   remove what install installed"
	@echo "  package     Debian packages in build/package/, installed into a temporary root,"
	@echo "              run and checked with lintian"
	@echo "  package-reproducible  build the packages twice and compare them byte for byte"
	@echo "  deps        check for (and where apt exists, install) the tools the build needs"
	@echo "  format      reformat the C++ sources with clang-format (.clang-format)"
	@echo "  format-check  fail if a C++ source is not in the house style"
	@echo "  clean       remove build/ (builds, test and benchmark data) and out/ (the README examples' output)"
	@echo "Variables:"
	@echo "  PRESET=$(PRESET)   CMake preset: release, dev (warnings as errors), clang, asan, fuzz"
	@echo "  PREFIX=$(PREFIX)   install prefix"
	@echo "  FUZZ_SECONDS=$(FUZZ_SECONDS)   seconds per fuzz target"

deps:
	@sh tools/deps.sh $(NEEDS)

configure: deps
	@cmake --preset $(PRESET) $(CONFIGURE_FLAGS) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

demo: build
	@sh examples/demo.sh $(BUILD)

check: NEEDS += test
check: CONFIGURE_FLAGS += -DBUILD_TESTING=ON
check: build
	@ctest --preset $(PRESET)

check-asan:
	@$(MAKE) --no-print-directory check PRESET=asan

fuzz: NEEDS += clang
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@sh fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# Generated inputs stay in build/release/bench/data/.
bench: NEEDS += bench
bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target all bench_tools
	@sh bench/run.sh build/release

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	@xargs -d '\n' rm -fv < $(BUILD)/install_manifest.txt
	@rm -f $(BUILD)/install_manifest.txt

# The packages build with their own preset (-O2, hardened, no tests).
package: NEEDS += package
package: deps
	@cmake --preset package >/dev/null
	@cmake --build --preset package
	@rm -f build/package/*.deb
	@cd build/package && cpack >/dev/null
	@sh tests/package_test.sh build/package/*.deb

package-reproducible: NEEDS += package
package-reproducible: deps
	@sh tests/reproducible_test.sh

# The house style of the hand-written C++ sources (.clang-format).
format: NEEDS = format
format: deps
	@git ls-files '*.cc' '*.h' | xargs clang-format -i

format-check: NEEDS = format
format-check: deps
	@git ls-files '*.cc' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build out
