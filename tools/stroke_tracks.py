#!/usr/bin/env python3
"""Draws stage tracks from world points, and checks that a track's verdict survives a finger a
few frames early or late and a few pixels off.

  stroke_tracks.py make --stage 26 --points "-1,0.5 1.2,0.5" [--start 40] [--speed 7] [--frames 420]
                        [--screen 720x1280] [-o FILE]
      A stroke through the world points (x, y) at SPEED pixels a frame, pressed on frame START.
      Several strokes: separate them with "|" in --points and give one --start each ("40,200").
  stroke_tracks.py check FILE [--game build/strokefall] [--frames 3] [--pixels 15]
      Replays FILE as it is and moved by +-FRAMES frames and +-PIXELS pixels in x and in y, and
      prints each verdict; exits 1 when a variant's verdict differs from the one the name asks for
      (NAME-win.json: won, NAME-lose.json: lost).
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

REFERENCE_ASPECT = 0.5633803


def pixels_per_unit(w, h):
    a = w / h
    size = 5.0 if a >= REFERENCE_ASPECT else 5.0 * REFERENCE_ASPECT / a
    return h / (2.0 * size)


def to_screen(x, y, w, h):
    ppu = pixels_per_unit(w, h)
    return w / 2.0 + x * ppu, h / 2.0 + y * ppu  # screen y counts from the bottom


def stroke_events(points, start, speed, w, h):
    """Down on START at the first point, held each frame along the polyline, up at the last."""
    pts = [to_screen(x, y, w, h) for x, y in points]
    path = [pts[0]]
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        n = max(1, int(math.ceil(math.hypot(bx - ax, by - ay) / speed)))
        path += [(ax + (bx - ax) * i / n, ay + (by - ay) * i / n) for i in range(1, n + 1)]
    events = []
    for i, (px, py) in enumerate(path):
        phase = "down" if i == 0 else ("up" if i == len(path) - 1 else "held")
        events.append({"frame": start + i, phase: [round(px, 1), round(py, 1)]})
    return events


def write_track(track, out):
    lines = [json.dumps(e) for e in track["pointer"]]
    head = {k: track[k] for k in ("stage", "screen", "frames")}
    text = json.dumps(head)[:-1] + ', "pointer": [\n  ' + ",\n  ".join(lines) + "\n]}\n"
    if out:
        with open(out, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


def make(args):
    w, h = (int(v) for v in args.screen.split("x"))
    strokes = [s.strip() for s in args.points.split("|")]
    starts = [int(s) for s in str(args.start).split(",")]
    if len(starts) != len(strokes):
        sys.exit("one --start per stroke")
    events = []
    for s, start in zip(strokes, starts):
        pts = [tuple(float(v) for v in p.split(",")) for p in s.split()]
        if len(pts) < 2:
            sys.exit("a stroke needs two points or more")
        events += stroke_events(pts, start, args.speed, w, h)
    write_track({"stage": args.stage, "screen": [w, h], "frames": args.frames, "pointer": events}, args.output)


def shifted(track, frames, dx, dy):
    t = json.loads(json.dumps(track))
    for e in t["pointer"]:
        e["frame"] += frames
        for phase in ("down", "held", "up"):
            if phase in e:
                e[phase] = [e[phase][0] + dx, e[phase][1] + dy]
    t["frames"] += max(0, frames)
    return t


def verdict(game, track):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "track.json")
        write_track(track, path)
        out = subprocess.run([game, "--replay", path, "--data-dir", os.path.join(d, "data")],
                             capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("verdict: "):
            return line[len("verdict: "):]
    return "?"


def check(args):
    with open(args.file) as f:
        track = json.load(f)
    name = os.path.basename(args.file)
    want = "won" if name.endswith("-win.json") else "lost" if name.endswith("-lose.json") else None
    variants = [(0, 0, 0)]
    for df in (-args.frames, args.frames):
        variants.append((df, 0, 0))
    for d in (-args.pixels, args.pixels):
        variants += [(0, d, 0), (0, 0, d)]
    variants += [(-args.frames, args.pixels, args.pixels), (args.frames, -args.pixels, -args.pixels)]
    bad = 0
    for df, dx, dy in variants:
        v = verdict(args.game, shifted(track, df, dx, dy))
        ok = want is None or v == want
        bad += not ok
        print(f"{name}: frames {df:+d} x {dx:+d} y {dy:+d}: {v}{'' if ok else '  <-- expected ' + want}")
    sys.exit(1 if bad else 0)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    m = sub.add_parser("make")
    m.add_argument("--stage", type=int, required=True)
    m.add_argument("--points", required=True)
    m.add_argument("--start", default="40")
    m.add_argument("--speed", type=float, default=7.0)
    m.add_argument("--frames", type=int, default=420)
    m.add_argument("--screen", default="720x1280")
    m.add_argument("-o", "--output")
    c = sub.add_parser("check")
    c.add_argument("file")
    c.add_argument("--game", default="build/strokefall")
    c.add_argument("--frames", type=int, default=3)
    c.add_argument("--pixels", type=int, default=15)
    args = p.parse_args()
    make(args) if args.cmd == "make" else check(args)


if __name__ == "__main__":
    main()
