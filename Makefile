# Everything from a fresh Debian machine: `make run`, `make test`.
BUILD := build
DOSBOX_RUN := $(BUILD)/emu/dosbox/dosbox-run
QEMU_RUN := $(BUILD)/emu/qemu/qemu-run
PITVERIFY := $(BUILD)/emu/verify/pitverify
COM := $(BUILD)/dos/PITDEMO.COM

.PHONY: all build run test dist check check-format format werror layers tidy clean

all: build

# $(call preset_build,PRESET,DEPS STEP,FOLDER): the packages, then CMake's
# configure and build of a preset. One compile a core (nproc, which
# follows taskset): more than that crowd each other's caches.
define preset_build
	@tools/install-deps $(2)
	@echo "configuring (cmake) and building (ninja) in $(3)/ ..."
	@cmake --preset $(1) >/dev/null
	@cmake --build --preset $(1) --parallel "$$(nproc)"
endef

build:
	$(call preset_build,default,build,$(BUILD))

# With a display that answers: DOSBox's window and speaker. Without one
# (or with a DISPLAY no X server answers): headless runs on DOSBox and
# QEMU, each under a heading, the lines as the program printed them, and
# the verifier's page of two runs (a picture of each run and its sound).
run:
	@tools/install-deps run
	@$(MAKE) --no-print-directory build
	@if [ -n "$$DISPLAY" ] && timeout 5 xdpyinfo >/dev/null 2>&1; then \
		$(DOSBOX_RUN) --window $(COM); \
	else \
		[ -z "$$DISPLAY" ] || echo "note: no X server answers on DISPLAY=$$DISPLAY; running headless"; \
		echo; \
		echo "== DOSBox: DOSBox's own PC, BIOS and DOS; standard output redirected to a file =="; \
		rc=0; \
		$(DOSBOX_RUN) $(COM) || rc=$$?; \
		echo; \
		echo "== QEMU: QEMU's PC (SeaBIOS) with our DOS stand-in; standard output a console =="; \
		$(QEMU_RUN) --workdir $(BUILD)/run $(COM) || rc=$$?; \
		echo; \
		echo "The status words differ between the two PCs: QEMU's BIOS runs counter 0 in"; \
		echo "mode 2, DOSBox's in mode 3; DOSBox's BIOS sets counter 1 (memory refresh),"; \
		echo "QEMU's leaves it unset; and the top bit, OUTPUT, is the counter's output at"; \
		echo "the moment of reading, which differs from run to run."; \
		echo; \
		echo "== The verifier on QEMU, standard output a console and a file: its page =="; \
		rm -rf $(BUILD)/run/verify; mkdir -p $(BUILD)/run; \
		echo "(its progress below; the whole report in $(BUILD)/run/verify.txt)"; \
		$(PITVERIFY) --case console --case file --workdir $(BUILD)/run/verify $(COM) \
			>$(BUILD)/run/verify.txt || rc=$$?; \
		echo "Each case's tone: its length in QEMU's recording, and how long the speaker"; \
		echo "was on by the PC's own clock (QEMU's sound keeps time of its own):"; \
		grep -E '^(PASS|FAIL|COULD NOT JUDGE) |^    tone ' $(BUILD)/run/verify.txt | \
			sed -E 's/^(PASS|FAIL|COULD NOT JUDGE) ([^ ]+) .*/\1 \2/'; \
		tail -n 4 $(BUILD)/run/verify.txt; \
		exit $$rc; \
	fi

# One test more than cores: DOSBox and Bochs keep the host's time and
# leave part of a core idle (their verdicts do not depend on the load).
test:
	@tools/install-deps test
	@$(MAKE) --no-print-directory build
	@ctest --preset default --parallel "$$(($$(nproc) + 1))"

# What a user copies to a PC, into dist/: PITDEMO.COM, README.TXT, the DOS
# and boot floppy images, SHA256SUMS (tools/dist/build-dist; the build
# makes them in $(BUILD)/dist/).
dist:
	@tools/install-deps dist
	@$(MAKE) --no-print-directory build
	@rm -rf dist && mkdir dist && cp $(BUILD)/dist/* dist/
	@cd dist && sha256sum --check --quiet SHA256SUMS && ls -l

# What a contributor keeps before committing, and CI checks: the C++ as
# .clang-format lays it out, the host code's build free of warnings, every
# include where the layer table lets it be, and clang-tidy's findings.
check: check-format layers werror tidy

check-format:
	@tools/install-deps check
	@echo "clang-format: every C++ source as .clang-format lays it out (make format mends)"
	@git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

format:
	@git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i

# The default build in build-werror/, its host code's warnings errors
# (the DOS builds' stay warnings: cmake/host_build.cmake).
werror:
	$(call preset_build,werror,check,build-werror)

layers:
	@tools/install-deps check
	@tools/check-layers

tidy:
	@tools/install-deps check
	@tools/tidy

clean:
	rm -rf $(BUILD) build-werror build-tidy dist
