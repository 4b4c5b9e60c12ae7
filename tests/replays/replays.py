#!/usr/bin/env python3
"""The recorded sessions in this folder: each NAME.script is a short hand-written session, and
NAME.replay its recording, with the state hash of every 60th frame.

  replays.py play --stockade BIN NAME.replay        replays it headless in a fresh data folder:
                                                    every hash must match, and the session must
                                                    reach its point
  replays.py record --stockade BIN NAME.script...   records each anew (scripts/record-replays);
                                                    a recording that misses its point is not written

Every session starts from the default home base, in a fresh data folder."""
import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SEED = 1
SIZE = "1280x720"

# Where the default home base has its gold storage, which the building session moves.
GOLD_STORAGE = 66286
GOLD_STORAGE_AT = [20, 0, 30]


def items_named(state, name):
    return [item for item in state["items"] if item["name"] == name]


def building(state):
    """A gold mine bought beside the one the base starts with, and the gold storage moved."""
    mines = items_named(state, "GoldMine")
    if len(mines) != 2:
        return f"{len(mines)} gold mines stand, not 2 (one bought)"
    storage = [item for item in state["items"] if item["instanceId"] == GOLD_STORAGE]
    if not storage or storage[0]["position"] == GOLD_STORAGE_AT:
        return f"the gold storage is not moved from {GOLD_STORAGE_AT}"
    return None


def training(state):
    """Three sword men and an archer trained beside the ten of each the army starts with, all
    of them out of the barrack."""
    troops = state["troops"]
    if (troops["swordMan"], troops["archer"]) != (13, 11):
        return f"the army is {troops['swordMan']} sword men and {troops['archer']} archers, not 13 and 11"
    standing = (len(items_named(state, "SwordMan")), len(items_named(state, "Archer")))
    if standing != (13, 11):
        return f"{standing[0]} sword men and {standing[1]} archers stand in the base, not 13 and 11"
    return None


def attack(state):
    """The attack won: the result shown with every building but the walls fallen."""
    if state["gameMode"] != "ATTACK" or "ResultWindow" not in state["windows"]:
        return f"no attack result shows (mode {state['gameMode']}, windows {state['windows']})"
    buildings = [item for item in state["items"] if item["name"] not in ("Wall", "SwordMan", "Archer")]
    standing = collections.Counter(item["name"] for item in buildings if item["state"] != "DESTROYED")
    if not buildings or standing:
        return f"the attack is lost: still standing {dict(standing)}"
    return None


POINTS = {"building": building, "training": training, "attack": attack}


def run(stockade, args):
    return subprocess.run([stockade, "--headless", *args], capture_output=True, text=True, timeout=600)


def replay_args(path):
    """The seed and size the recording's header names."""
    with open(path) as f:
        header = f.read(4096)
    found = re.search(r"^# Replay: stockade --headless (--seed \d+) (--size \d+x\d+) --script FILE$", header, re.M)
    if not found:
        raise SystemExit(f"{path}: no '# Replay: stockade --headless --seed S --size WxH --script FILE' line")
    return found.group(1).split() + found.group(2).split()


def reached(name, state_path):
    with open(state_path) as f:
        state = json.load(f)
    return POINTS[name](state)


def name_of(path):
    name = os.path.splitext(os.path.basename(path))[0]
    if name not in POINTS:
        raise SystemExit(f"{path}: no point known for a session named {name} (known: {', '.join(POINTS)})")
    return name


def play(stockade, path, work):
    """None when the replay plays to its end with every hash the same and reaches its point."""
    os.makedirs(work, exist_ok=True)
    state = os.path.join(work, "state.json")
    result = run(stockade, [*replay_args(path), "--data-dir", os.path.join(work, "data"), "--script", path,
                            "--dump-state", state])
    if result.returncode != 0:
        return f"exit status {result.returncode}\n{result.stderr}"
    why = reached(name_of(path), state)
    return f"it does not reach its point: {why}" if why else None


def record(stockade, script, work):
    name = name_of(script)
    target = os.path.splitext(script)[0] + ".replay"
    recording = os.path.join(work, name + ".replay")
    state = os.path.join(work, "recorded.json")
    result = run(stockade, ["--seed", str(SEED), "--size", SIZE, "--data-dir", os.path.join(work, "record"),
                            "--script", script, "--record", recording, "--dump-state", state])
    if result.returncode != 0:
        return f"{script}: exit status {result.returncode}\n{result.stderr}"
    why = reached(name, state)
    if why:
        return f"{script}: the session does not reach its point: {why}"
    why = play(stockade, recording, os.path.join(work, "check"))
    if why:
        return f"{recording}: the recording does not replay: {why}"
    shutil.copyfile(recording, target)
    print(f"{target}: written")
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("play", "record"))
    parser.add_argument("--stockade", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    failed = 0
    for path in args.files:
        with tempfile.TemporaryDirectory(prefix="stockade-replay-") as work:
            if args.command == "play":
                why = play(args.stockade, path, work)
                why = why and f"{path}: {why}"
            else:
                why = record(args.stockade, path, work)
        if why:
            print(why, file=sys.stderr)
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
