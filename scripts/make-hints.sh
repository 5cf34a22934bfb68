#!/usr/bin/env bash
# Regenerates the hint strokes under content/hints/ with the stage solver: every stage that has a
# scene, or only the stage numbers given (scripts/make-hints.sh 4 17). A stage the solver cannot
# solve keeps its old hint, and the script ends with a failure naming it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target strokefall
stages=("$@")
if [ ${#stages[@]} -eq 0 ]; then
  for f in content/scenes/stage*.json; do
    n=${f##*/stage}
    stages+=("${n%.json}")
  done
  IFS=$'\n' stages=($(sort -n <<<"${stages[*]}")); unset IFS
fi
mkdir -p content/hints
failed=()
for n in "${stages[@]}"; do
  # The solver's answer is checked by replaying it before it is written.
  if ! ./build/strokefall --solve "$n" --seconds "${HINT_SECONDS:-120}" --out "content/hints/stage$n.json"; then
    failed+=("$n")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "make-hints: no hint made for stage(s) ${failed[*]}" >&2
  exit 1
fi
