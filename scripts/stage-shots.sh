#!/usr/bin/env bash
# Screenshots of the stages as a player sees them: each stage at its first frame and at the end of
# its winning track (tests/stages/stageN-win.json), on a 9:16 and a 9:19.5 phone.
#   scripts/stage-shots.sh OUTDIR            every stage
#   scripts/stage-shots.sh OUTDIR 16 22      only those stages
# Writes OUTDIR/stageNN-first-720x1280.png, OUTDIR/stageNN-win-720x1560.png, ... and prints each
# replay's verdict. Needs build/strokefall (scripts/build.sh) and, without a display, xvfb-run.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/stage-shots.sh OUTDIR [STAGE...]" >&2; exit 2; }
mkdir -p "$1"
shots_dir=$(cd "$1" && pwd)
export shots_dir
shift
cd "$(dirname "$0")/.."
[ -x build/strokefall ] || { echo "stage-shots: build/strokefall is missing (run scripts/build.sh)" >&2; exit 1; }
stages=("$@")
if [ ${#stages[@]} -eq 0 ]; then
  for f in tests/stages/stage*-win.json; do
    n=${f##*/stage}
    n=${n%-win.json}
    [[ $n =~ ^[0-9]+$ ]] && stages+=("$n")
  done
fi

shoot() {  # STAGE SIZE KIND
  local n=$1 size=$2 kind=$3 dir=$shots_dir data frames=()
  data=$(mktemp -d)
  [ "$kind" = first ] && frames=(--frames 1)
  local run=(./build/strokefall --data-dir "$data" --replay "tests/stages/stage$n-win.json" --size "$size"
             --screenshot "$dir/stage$(printf %02d "$n")-$kind-$size.png" "${frames[@]}")
  local verdict
  if [ -n "${DISPLAY:-}" ]; then verdict=$("${run[@]}" 2>/dev/null | tail -1)
  else verdict=$(xvfb-run -a -s "-screen 0 1600x1600x24" "${run[@]}" 2>/dev/null | tail -1); fi
  rm -rf "$data"
  echo "stage $n $size $kind: ${verdict:-no verdict}"
}
export -f shoot

# shellcheck disable=SC2016  # the arguments expand in the inner shell
for n in "${stages[@]}"; do
  for size in 720x1280 720x1560; do
    for kind in first win; do echo "$n $size $kind"; done
  done
done | xargs -P "$(nproc)" -L 1 bash -c 'shoot "$0" "$1" "$2"' | sort -V
