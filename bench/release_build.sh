# Sourced by the benchmark scripts from the top of the checkout: `release_build TARGET...`
# configures the Release build in $build (LUMIVANE_BENCH_BUILD_DIR, default build/release) and
# builds the targets, showing the build's output only when it fails. With
# LUMIVANE_BENCH_PREBUILT set to a build folder whose targets are built already (the test
# suite's, which runs every script once with LUMIVANE_BENCH_QUICK=1), that build is used as it is.
build=${LUMIVANE_BENCH_PREBUILT:-${LUMIVANE_BENCH_BUILD_DIR:-build/release}}

release_build() {
  if [[ -n ${LUMIVANE_BENCH_PREBUILT:-} ]]; then
    return
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_TESTS=OFF -DLUMIVANE_BENCH=ON >/dev/null
  local log
  if ! log=$(cmake --build "$build" --target "$@" 2>&1); then
    echo "$log" >&2
    exit 1
  fi
}
