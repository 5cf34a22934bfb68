#!/usr/bin/env bash
# The suite and every stage replay built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, then each fuzz target for a short time on its seeds.
# FUZZ_SECONDS sets the time per fuzz target (default 20). Benchmarks and the browser build are
# left to the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./scripts/install-deps.sh sanitizers

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# One build serves the suite and the fuzz targets (the game's libraries carry the fuzzer's coverage
# hooks, which cost the suite little and save a second build).
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DSTROKEFALL_WERROR="$werror" -DSTROKEFALL_BENCH=OFF -DSTROKEFALL_FUZZ=ON >/dev/null
cmake --build build-asan --parallel "$(nproc)"

symbolizer=$(command -v llvm-symbolizer || ls /usr/lib/llvm-*/bin/llvm-symbolizer 2>/dev/null | head -1 || true)
export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

run_suite() {
  (cd build-asan && ctest --output-on-failure --parallel "$(nproc)" -E 'WebBuild|web_browser' "$@")
}
display=()
[ -z "${DISPLAY:-}" ] && display=(xvfb-run -a -s "-screen 0 1280x1280x24")
# Everything but the window tests.
run_suite -LE window
# The window tests keep the GL libraries loaded to the end (the game opens them through the window
# and SDL closes them when it quits): unloaded before the leak check, what they hold would be
# reported as leaks with no name to suppress them by.
gl=()
for lib in /usr/lib/*/libGLX_mesa.so.0 /usr/lib/*/dri/swrast_dri.so /usr/lib/*/libGL.so.1 \
  /usr/lib/*/libGLX.so.0 /usr/lib/*/libGLdispatch.so.0 /usr/lib/*/libEGL.so.1; do
  [ -e "$lib" ] && gl+=("$lib")
done
"${display[@]}" env LD_PRELOAD="${gl[*]}" bash -c "$(declare -f run_suite); run_suite -L window"

# Fuzzing: each target from its seeds for FUZZ_SECONDS (0: only make the seeds); what it finds
# stays in build-asan/fuzz/.
seconds=${FUZZ_SECONDS:-20}
seeds=build-asan/fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds/store" "$seeds/settings"
# A store as the game writes it, and an empty one.
tmp=$(mktemp -d)
build-asan/strokefall --headless --frames 5 --data-dir "$tmp" >/dev/null 2>&1
cp "$tmp/progress.db" "$seeds/store/progress.db"
rm -rf "$tmp"
: > "$seeds/store/empty.db"
cp content/settings.json "$seeds/settings/"
cp fuzz/seeds/settings/* "$seeds/settings/"
fuzz() {
  local target=$1
  shift
  local found=build-asan/fuzz/found-$target
  mkdir -p "$found"
  echo "fuzz: $target for ${seconds}s"
  build-asan/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-asan/fuzz/"$target"- "$found" "$@" 2>&1 | grep -E '^(stat::number_of_executed_units|==|SUMMARY|INFO: Running)' || true
  # A crash leaves its input beside the target, and fails the job.
  if ls build-asan/fuzz/"$target"-* >/dev/null 2>&1; then
    echo "fuzz: $target found a fault" >&2
    return 1
  fi
}
# Each target's corpus folder is made even when nothing is fuzzed now, for a longer session by hand.
for t in build-asan/fuzz/fuzz_*; do if [ -x "$t" ]; then mkdir -p "build-asan/fuzz/found-$(basename "$t")"; fi; done
[ "$seconds" -gt 0 ] || exit 0
rm -f build-asan/fuzz/fuzz_*-*
fuzz fuzz_scene content/scenes content/templates content/bases
fuzz fuzz_track tests/stages
fuzz fuzz_store -max_len=65536 "$seeds/store"
fuzz fuzz_animation content/animations
fuzz fuzz_settings "$seeds/settings"
fuzz fuzz_consent fuzz/seeds/consent
