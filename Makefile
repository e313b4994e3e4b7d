# Entry points. The work lives in scripts/, CMake and npm.
.PHONY: run test build setup bench clean

run:
	bash scripts/run.sh

test:
	bash scripts/test.sh

build:
	bash scripts/setup.sh
	bash scripts/build.sh

setup:
	bash scripts/setup.sh

bench:
	bash scripts/setup.sh
	bash scripts/build.sh
	bash bench/run-all.sh

clean:
	rm -rf build build-asan ui/dist
