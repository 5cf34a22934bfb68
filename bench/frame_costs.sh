#!/usr/bin/env bash
# Instruction counts (callgrind: no timing noise) of whole stage replays, frame by frame: what the
# frames cost over the Bullet steps they call.
#   stage:  the frames of the track's own stage, from the one that builds it to the one that
#           leaves it, as bench_frame counts them: "steady" leaves out the two frames that load a
#           scene, "with loads" counts them (the launch before, with its first stage, is
#           start-up, which bench_startup measures).
#   replay: every frame of the replay, launch included; "steady" without the frames' scene
#           loads, "with loads" with them.
# Needs valgrind and python3; a few seconds a stage.
#   bench/frame_costs.sh [STAGE...]        default: every stage with a winning track
# BIN names another build of the game to measure (default build/strokefall), and GAME_ARGS adds
# arguments to each replay, for instance GAME_ARGS="--content /tmp/trial" to measure a content
# change before making it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/strokefall}
read -r -a game_args <<< "${GAME_ARGS:-}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
stages=("$@")
if [ ${#stages[@]} -eq 0 ]; then
  # The stages' own winning tracks (stageN-win.json), not the other plays kept beside them.
  mapfile -t stages < <(ls tests/stages/ | sed -n 's/^stage\([0-9][0-9]*\)-win\.json$/\1/p' | sort -n)
fi
for s in "${stages[@]}"; do
  rm -rf "$out/run"
  mkdir -p "$out/run"
  # One profile part per frame: each part runs from one frame's start to the next one's.
  valgrind --tool=callgrind --dump-before='engine::World::runFrame()' --compress-strings=no --compress-pos=no \
    --callgrind-out-file="$out/run/cg" "$bin" ${game_args[@]+"${game_args[@]}"} --replay "tests/stages/stage$s-win.json" --data-dir "$out/run/data" \
    >/dev/null 2>"$out/err" || { echo "stage $s: the replay failed:" >&2; tail -5 "$out/err" >&2; exit 1; }
  python3 - "$s" "$out/run" <<'PY'
import glob, sys

# Functions by the start of their names (the arguments may change).
FRAME = "engine::World::frame("
STEP = "btDiscreteDynamicsWorld::stepSimulation("
LOAD = "engine::World::performSceneLoad("

def part(path):
    """The inclusive cost of calls to FRAME, STEP and LOAD made from outside themselves."""
    cost = {FRAME: 0, STEP: 0, LOAD: 0}
    fn = callee = None
    take = None
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("fn="):
                fn = line[3:].strip()
            elif line.startswith("cfn="):
                callee = line[4:].strip()
            elif line.startswith("calls="):
                take = next((k for k in cost if callee.startswith(k) and not fn.startswith(k)), None)
            elif take:
                cost[take] += int(line.split()[1])
                take = None
    return cost

stage, run = sys.argv[1], sys.argv[2]
# cg.1, cg.2, ... in order, then cg: the last frame and the program's end.
parts = sorted(glob.glob(run + "/cg.*"), key=lambda p: int(p.rsplit(".", 1)[1])) + [run + "/cg"]
frames = [c for c in map(part, parts) if c[FRAME] > 0]
loads = [i for i, c in enumerate(frames) if c[LOAD] > 0]
if not loads:
    sys.exit("stage %s: the replay loaded no scene (see: build/strokefall --replay tests/stages/stage%s-win.json)"
             % (stage, stage))
# The stage is built by the last load before the track's end, or by the one before that when the
# replay ended by leaving the stage (the verdict is read as the scene goes).
enter = loads[-2] if len(loads) >= 2 and loads[-1] == len(frames) - 1 else loads[-1]
stage_frames = frames[enter:]

def ratio(fs, with_loads):
    fs = [c for c in fs if with_loads or c[LOAD] == 0]
    step = sum(c[STEP] for c in fs)
    return sum(c[FRAME] for c in fs) / step if step else float("nan")

f = sum(c[FRAME] for c in frames)
st = sum(c[STEP] for c in frames)
ld = sum(c[LOAD] for c in frames)
print("stage %2s  stage: steady %.2f  with loads %.2f  |  replay: frames %6.1fM  solver %6.1fM  loads %5.1fM  "
      "steady %.2f  with loads %.2f" % (stage, ratio(stage_frames, False), ratio(stage_frames, True),
                                       f / 1e6, st / 1e6, ld / 1e6, (f - ld) / st, f / st))
PY
done | tee "$out/lines"
# The goals are medians over the stages.
awk '{ steady[NR] = $5; loads[NR] = $8 }
     function median(a, n,   i, j, t) {
       for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
       return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
     }
     END { if (NR > 1) printf "median over %d stages  stage: steady %.2f  with loads %.2f\n", NR, median(steady, NR), median(loads, NR) }' \
  "$out/lines"
