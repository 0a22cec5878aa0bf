# Sourced by the benchmark scripts from the top of the checkout: `release_build TARGET...`
# configures the Release build in $build (LUMIVANE_BENCH_BUILD_DIR, default build/release) and
# builds the targets, showing the build's output only when it fails.
build=${LUMIVANE_BENCH_BUILD_DIR:-build/release}

release_build() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_TESTS=OFF -DLUMIVANE_BENCH=ON >/dev/null
  local log
  if ! log=$(cmake --build "$build" --target "$@" 2>&1); then
    echo "$log" >&2
    exit 1
  fi
}
