# Everything from a fresh Debian machine: `make run`, `make test`.
BUILD := build

.PHONY: all build run test clean

all: build

build:
	@tools/install-deps build
	@cmake --preset default >/dev/null
	@cmake --build --preset default
	@ls -l $(BUILD)/dos/PITDEMO.COM | awk '{ print "PITDEMO.COM: " $$5 " bytes (goal: at most 1024)" }'

# With a display: DOSBox's window and speaker. Without one: the lines it printed.
run:
	@tools/install-deps run
	@$(MAKE) --no-print-directory build >/dev/null
	@if [ -n "$$DISPLAY" ]; then \
		$(BUILD)/emu/dosbox/dosbox-run --window $(BUILD)/dos/PITDEMO.COM; \
	else \
		$(BUILD)/emu/dosbox/dosbox-run $(BUILD)/dos/PITDEMO.COM; \
		$(BUILD)/emu/qemu/qemu-run --workdir $(BUILD)/run $(BUILD)/dos/PITDEMO.COM; \
	fi

test:
	@tools/install-deps test
	@$(MAKE) --no-print-directory build
	@ctest --preset default

clean:
	rm -rf $(BUILD)
