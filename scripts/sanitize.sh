#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/, then the protocol tests of the ordinary build under valgrind, which also sees
# reads past a block inside Qt's own code, where the sanitizers do not look.
# Usage: scripts/sanitize.sh        (JOBS=n limits the build's parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCHMARKS=OFF -DTEST_TIMEOUT_SCALE=4 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "${launcher[@]}" >/dev/null
cmake --build build-asan --parallel "$jobs"

runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs"

# valgrind wants the uninstrumented programs.
[ -x build/bin/tst_automation_endpoint ] || bash scripts/build.sh
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
for test in tst_automation_endpoint tst_automation_endpoint_limits tst_automation_tls fuzz_frames; do
  args=()
  [ "$test" = fuzz_frames ] && args=(tests/fuzz/corpus/frames tests/fuzz/regressions/frames)
  echo "valgrind: $test"
  valgrind --quiet --error-exitcode=99 --errors-for-leak-kinds=definite --leak-check=full \
    --suppressions=scripts/valgrind.supp build/bin/$test "${args[@]}" >/dev/null
done
echo "sanitizers and valgrind: no findings"
