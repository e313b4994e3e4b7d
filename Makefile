# Entry points. The work lives in scripts/, CMake and npm.
.PHONY: run test test-supervisor test-tsan test-under-load test-repeat e2e-durations build setup bench fuzz crash-trials soak clean package test-package

run:
	bash scripts/run.sh

test:
	bash scripts/test.sh

# The app end to end and the page in Chromium while stress-ng keeps every core busy.
test-under-load:
	bash scripts/test-under-load.sh

# The app end to end N times (make test-repeat N=5); lists every test that failed at least once.
N ?= 5
test-repeat:
	bash scripts/test-repeat.sh $(N)

# Shards split by time: after a `make test`, takes each test's seconds into tests/e2e/durations.json.
e2e-durations:
	python3 tests/e2e/durations.py build/logs/e2e-*.durations.json

build:
	bash scripts/setup.sh
	bash scripts/build.sh

setup:
	bash scripts/setup.sh

bench:
	bash scripts/setup.sh
	bash scripts/build.sh
	bash bench/run-all.sh

# The .deb and the per-user .tar.gz, into dist/.
package:
	bash scripts/setup.sh
	bash scripts/package.sh

# Installs the .deb system-wide (root), runs the installed app, removes it again.
test-package:
	bash scripts/setup.sh
	bash tests/package/test_deb.sh

# The host unit tests under ThreadSanitizer (not part of test).
test-tsan:
	bash scripts/build.sh
	bash scripts/test-sanitized.sh --thread

# libFuzzer targets under ASan + UBSan (not part of test; needs clang, set up on first use).
fuzz:
	bash scripts/fuzz.sh

# Long runs outside `make test`: 100 kill -9 trials per scenario, and an hour of alarms.
crash-trials:
	dbus-run-session -- bash tests/e2e/run.sh --script tests/crash/trials.py --trials 100

soak:
	dbus-run-session -- /usr/bin/python3 bench/soak.py --minutes 60

clean:
	rm -rf build build-asan build-tsan build-fuzz build-pkg-deb build-pkg-tgz dist ui/dist

# The crash trial of the supervisor: the app killed by SIGSEGV while idle, then the next adhan.
test-supervisor:
	bash scripts/setup.sh
	bash scripts/build.sh
	dbus-run-session -- bash tests/e2e/run.sh -k test_an_app_killed_by_sigsegv
