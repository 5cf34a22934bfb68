#!/usr/bin/env bash
# Instruction counts (callgrind: no timing noise) of whole stage replays, per stage: what the
# frames cost over the solver step they call, with the frames that load a scene left out
# ("steady") and counted ("with loads"). Needs valgrind; slow (a few seconds a stage).
#   bench/frame_costs.sh [STAGE...]        default: every stage with a winning track
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/strokefall
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
stages=("$@")
if [ ${#stages[@]} -eq 0 ]; then
  mapfile -t stages < <(ls tests/stages/*-win.json | sed 's/.*stage\([0-9]*\)-win.json/\1/' | sort -n)
fi
inclusive() {  # the inclusive count of the first function whose name starts with $2, in report $1
  grep -F " $2" "$1" | grep -v "=>" | head -1 | awk '{gsub(",", "", $1); print $1}'
}
for s in "${stages[@]}"; do
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.$s" "$bin" --replay "tests/stages/stage$s-win.json" \
    --data-dir "$out/data$s" >/dev/null 2>&1
  callgrind_annotate --inclusive=yes --threshold=100 "$out/cg.$s" 2>/dev/null | sed 's/^ *//; s/ (.*%)  / /' >"$out/report.$s"
  frame=$(inclusive "$out/report.$s" "engine/core/world.cpp:engine::World::frame(double)")
  step=$(inclusive "$out/report.$s" "???:btDiscreteDynamicsWorld::stepSimulation")
  loads=$(inclusive "$out/report.$s" "engine/core/world.cpp:engine::World::performSceneLoad()")
  first=$(inclusive "$out/report.$s" "engine/core/world.cpp:engine::World::loadSceneNow(")
  awk -v s="$s" -v f="$frame" -v st="$step" -v l="$loads" -v n="${first:-0}" 'BEGIN {
    inframe = l - n
    printf "stage %2d  frames %6.1fM  solver %6.1fM  loads %5.1fM  steady %.2f  with loads %.2f\n",
           s, f / 1e6, st / 1e6, inframe / 1e6, (f - inframe) / st, f / st }'
done
