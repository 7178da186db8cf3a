# ZEFT Software — build, run, test and benchmark entry points.
JOBS ?= $(shell nproc)
BUILD := build
# `make run` against the local stand-in of the service (local) or the shop's real one (remote).
SERVICE ?= local

.PHONY: run test bench fuzz bootstrap ui native typecheck lint

bootstrap:
	@scripts/bootstrap

# The interface is built only when its sources, lock file or configuration
# changed (scripts/build-ui); the type check is `make test`'s, incremental.
ui: bootstrap
	@scripts/build-ui

typecheck: bootstrap
	@scripts/typecheck-ui

# The interface's linter (ui/eslint.config.js), cached like the type check.
lint: bootstrap
	@scripts/lint-ui

native: ui
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake --preset default; fi
	cmake --build $(BUILD) -j $(JOBS)

run: native
	@case "$(SERVICE)" in \
	  local) scripts/run-local $(BUILD)/zeft ;; \
	  remote) $(BUILD)/zeft ;; \
	  *) echo "SERVICE must be local or remote, not '$(SERVICE)'" >&2; exit 2 ;; \
	esac

test: native typecheck lint
	@scripts/run-tests

bench: native
	@if [ -x scripts/run-bench ]; then scripts/run-bench; else echo "no benchmarks yet"; fi

# The native readers under libFuzzer (not part of `make test`); FUZZ_SECONDS per target.
fuzz:
	@scripts/run-fuzz
