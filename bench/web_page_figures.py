#!/usr/bin/python3
"""Figures of the browser build in headless Chromium, served from 127.0.0.1 (bench/web_budget.sh):

  web_page_figures.py start-up --site DIR [--runs 3]
      each run a fresh browser and profile (nothing cached, no saved game): the time from opening
      the page to its first frame and to the first frame drawing the home base (as the page logs
      them), and to the curtain over it being gone (the state asked for every 20 ms or so), and
      the best of the runs;
  web_page_figures.py bench --site DIR [--frames 600]
      the page's ?bench=N figures, as the desktop's --bench-frames prints them.

It prints; it asserts nothing."""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
from cdp import CdpError, Chromium  # noqa: E402
from game_page import dump_state  # noqa: E402
from server import StaticServer  # noqa: E402

WIDTH, HEIGHT = 1280, 720
# Counts the page's animation frames from its start: the time between each and the one before.
FRAME_TIMES_JS = """
window.stockadeFrameGaps = [];
(() => {
  let last = null;
  const tick = now => {
    if (last !== null) stockadeFrameGaps.push(now - last);
    last = now;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
})();
"""


def start_up_once(site, timeout=60):
    profile = tempfile.mkdtemp(prefix="stockade-startup-")
    try:
        with StaticServer(site) as server, Chromium(profile) as browser:
            page = browser.new_page(WIDTH, HEIGHT)
            page.navigate(server.url("index.html?seed=1"))
            line = page.wait_console(lambda text: text.startswith("stockade-first-frame "), timeout,
                                     "the first frame")
            first = float(line.split()[1])
            line = page.wait_console(lambda text: text.startswith("stockade-home-base "), timeout,
                                     "the first frame of the home base")
            base = float(line.split()[1])
            curtain = None
            deadline = time.monotonic() + timeout
            while curtain is None and time.monotonic() < deadline:
                state, now = dump_state(page)
                if state.get("windows") == ["GameOverlayWindow"]:
                    curtain = now
                else:
                    page.pump(0.02)
            return first, base, curtain
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def start_up(site, runs):
    results = []
    for run in range(runs):
        first, base, curtain = start_up_once(site)
        results.append((first, base, curtain))
        print(f"  run {run + 1}: first frame {first:.0f} ms, home base shown {fmt(base)}, "
              f"curtain gone {fmt(curtain)} (from opening the page)")
    best = lambda i: min((r[i] for r in results if r[i] is not None), default=None)  # noqa: E731
    print(f"  best of {runs}: first frame {best(0):.0f} ms, home base shown {fmt(best(1))}, "
          f"curtain gone {fmt(best(2))}  (goal: home base within 2000 ms)")


def fmt(ms):
    return "never" if ms is None else f"{ms:.0f} ms"


def bench(site, frames, timeout):
    profile = tempfile.mkdtemp(prefix="stockade-bench-")
    try:
        with StaticServer(site) as server, Chromium(profile) as browser:
            page = browser.new_page(WIDTH, HEIGHT)
            page.call("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_TIMES_JS})
            page.navigate(server.url(f"index.html?seed=1&bench={frames}"))
            page.wait_console(lambda text: "before them" in text, timeout, f"the bench={frames} figures")
            start = next(i for i, text in enumerate(page.console) if text.startswith(f"frames {frames}"))
            end = next(i for i, text in enumerate(page.console) if "before them" in text)
            for text in page.console[start:end + 1]:
                print(text)
            # The figures above time the game's own work in each frame; the drawing itself is done
            # by the browser's GPU process afterwards. Whether it kept up shows in the intervals
            # between animation frames over the same run.
            gaps = page.evaluate("stockadeFrameGaps.slice(-%d)" % frames)
            if gaps:
                gaps.sort()
                pick = lambda q: gaps[min(len(gaps) - 1, int(q * len(gaps)))]  # noqa: E731
                print(f"  animation frames: the last {len(gaps)} apart by median {pick(0.5):.1f} ms, "
                      f"p99 {pick(0.99):.1f} ms, worst {gaps[-1]:.1f} ms")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["start-up", "bench"])
    parser.add_argument("--site", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--frames", type=int, default=600)
    parser.add_argument("--timeout", type=float, default=300)
    args = parser.parse_args()
    if args.what == "start-up":
        start_up(args.site, args.runs)
    else:
        bench(args.site, args.frames, args.timeout)


if __name__ == "__main__":
    try:
        main()
    except CdpError as e:
        print(f"web_page_figures: {e}", file=sys.stderr)
        sys.exit(1)
