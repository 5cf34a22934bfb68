#!/usr/bin/env bash
# Prints "TRACK DIGEST" for every stage track and hint: the hash of every frame's object poses
# while the track plays. Two builds that print the same lines play every track identically, so
# a change meant to leave the simulation as it was can be shown to.
#   scripts/replay-digests.sh [BIN]      default build/strokefall; compare two runs with diff
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/strokefall}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export bin tmp
ls tests/stages/*.json content/hints/*.json | xargs -P "$(nproc)" -I{} sh -c '
  d="$tmp/$(echo "{}" | tr / _)"
  printf "%s %s\n" "{}" "$("$bin" --replay "{}" --data-dir "$d" --verbose 2>/dev/null | sed -n "s/^state digest: //p")"
' | sort
