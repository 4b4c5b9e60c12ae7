#!/usr/bin/python3
"""The browser build played in headless Chromium, with one browser and one server for all of it:

  - the home base is drawn: a screenshot the size of the canvas in device pixels, in many colours;
  - a tap and a drag with the mouse move a building to a free place, as the game's state says;
  - after a reload (the same profile, so IndexedDB keeps the save) the building stands there;
  - two fingers moving apart zoom the view in: the screenshot after shows the base larger;
  - Escape opens the settings window, and closes it again;
  - and all the while the page throws nothing and the game logs no error.

The page is 640 x 360 CSS pixels at devicePixelRatio 2, so the canvas is drawn at 1280 x 720 like
the desktop window, and every pointer position goes through the page's scaling to drawable pixels.

    tests/browser/site_test.py --site build/web/site --assets assets [--out DIR]

Exit status 0 when every check holds, 1 on a failed one (saying what was seen), 77 when there is
no site and no emscripten to build one.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from game_page import Move, View, dump_state, find_item, free_spot, grid_sizes  # noqa: E402
from cdp import CdpError, Chromium, ImageTools  # noqa: E402
from server import StaticServer  # noqa: E402

CSS_WIDTH, CSS_HEIGHT, SCALE = 640, 360, 2
BUILDING = "GoldStorage"
# The game is running (its first frame shown) and can be asked for its state.
HOOK_READY = ("typeof Module === 'object' && typeof Module._stockade_dump_state === 'function'"
              " && !!Module.calledRun")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Game:
    """The game's page in a tab: its state on demand, and the pointer in drawable pixels."""

    def __init__(self, page, url):
        self.page, self.url = page, url

    def open(self):
        self.page.navigate(self.url)
        return self.wait_for_home()

    def reload(self):
        self.check_console()
        self.page.reload()
        return self.wait_for_home()

    def check_console(self):
        """The page so far threw nothing and the game logged no error."""
        bad = [line[:300] for line in self.page.console
               if line.startswith(("uncaught:", "error:", "stockade:"))]
        check(not bad, f"the page logged {len(bad)} error lines: {' | '.join(bad[:5])}")

    def state(self):
        return dump_state(self.page)[0]

    def wait_for_home(self, timeout=60):
        """The state once the home base is up and the curtain over it gone."""
        deadline = time.monotonic() + timeout
        last, hooked = None, False
        while time.monotonic() < deadline:
            try:
                hooked = self.page.evaluate(HOOK_READY)
                if hooked:
                    last = self.state()
                    if last.get("gameMode") == "NORMAL" and last.get("windows") == ["GameOverlayWindow"]:
                        return last
            except CdpError:
                pass  # the page is still loading; its console says why if it never comes up
            self.page.pump(0.25)
        lines = " | ".join(line[:200] for line in self.page.console[-6:])
        if not hooked:
            raise Failure(f"the page never offered Module._stockade_dump_state() within {timeout} s "
                          f"(console: {lines})")
        raise Failure(f"the home base did not come up within {timeout} s (the last state's windows: "
                      f"{last and last.get('windows')}; console: {lines})")

    def wait_for_saved(self, timeout=10):
        """Returns once no copy of the data folder to IndexedDB is under way (the page's
        Module.stockadeStore says whether one is, and whether the folder lives on IndexedDB)."""
        deadline = time.monotonic() + timeout
        self.page.frames(2)
        while True:
            store = self.page.evaluate("(s => s ? (s.busy ? 'busy' : s.lasting ? 'kept' : 'memory') : 'none')"
                                       "(Module.stockadeStore)")
            check(store != "none", "the page has no Module.stockadeStore to say how its saves are kept")
            check(store != "memory", "the page plays from memory: its data folder is not on IndexedDB")
            if store == "kept":
                return
            check(time.monotonic() < deadline, f"the save was still being copied to IndexedDB after {timeout} s")
            self.page.pump(0.05)

    # Each event gets frames of its own, as a hand gives them, however slow the frames are: a press
    # and the moves after it gathered into one frame would press where the pointer went.
    def mouse(self, kind, point, frames=2):
        self.page.mouse(kind, point[0] / SCALE, point[1] / SCALE)
        self.page.frames(frames)

    def touch(self, kind, fingers, frames=2):
        self.page.touch(kind, [(ident, x / SCALE, y / SCALE) for ident, x, y in fingers])
        self.page.frames(frames)


def check_drawn(game, tools, out):
    size = game.page.evaluate("(() => { const c = document.querySelector('canvas');"
                              " return [c.clientWidth, c.clientHeight, devicePixelRatio, c.width, c.height]; })()")
    width, height, ratio, backing_width, backing_height = size
    png = game.page.screenshot()
    save(out, "home.png", png)
    picture = tools.summary(png)
    expected = (round(width * ratio), round(height * ratio))
    check((picture["width"], picture["height"]) == expected,
          f"a {width}x{height} canvas at devicePixelRatio {ratio} gave a "
          f"{picture['width']}x{picture['height']} screenshot")
    check((backing_width, backing_height) == expected,
          f"the canvas draws {backing_width}x{backing_height} pixels for {expected[0]}x{expected[1]} on the screen")
    check(picture["colours"] > 200, f"the home base shows only {picture['colours']} colours (home.png)")
    return f"home base drawn: {picture['width']}x{picture['height']}, {picture['colours']} colours"


def move_building(game, state, sizes, view):
    item = find_item(state, BUILDING)
    size = sizes[item["itemId"]]
    target = free_spot(state, item, size, view)
    move = Move(view, item, size, target)
    game.mouse("mousePressed", move.press)
    game.mouse("mouseReleased", move.press, frames=10)
    game.mouse("mousePressed", move.press, frames=4)
    game.mouse("mouseMoved", move.start)
    for point in move.path():
        game.mouse("mouseMoved", point)
    game.mouse("mouseReleased", move.drop, frames=4)
    moved = find_item(game.state(), BUILDING)
    where = (int(moved["position"][0]), int(moved["position"][2]))
    pixels = lambda p: f"({p[0]:.0f}, {p[1]:.0f})"  # noqa: E731
    check(where == target, f"the {BUILDING} at {item['position'][0]},{item['position'][2]} dragged from "
                           f"{pixels(move.press)} to {pixels(move.drop)} (drawable pixels) stands at {where}, "
                           f"not {target}")
    return item["instanceId"], target


def pinch(game, tools, out):
    before = game.page.screenshot()
    cx, cy = CSS_WIDTH * SCALE / 2, CSS_HEIGHT * SCALE / 2
    game.touch("touchStart", [(1, cx - 60, cy)])
    game.touch("touchStart", [(1, cx - 60, cy), (2, cx + 60, cy)])
    for step in range(1, 9):
        spread = 60 + 25 * step
        game.touch("touchMove", [(1, cx - spread, cy), (2, cx + spread, cy)])
    game.touch("touchEnd", [(2, cx + spread, cy)])
    game.touch("touchEnd", [], frames=60)  # the zoom springs back inside its limits
    after = game.page.screenshot()
    save(out, "before_pinch.png", before)
    save(out, "after_pinch.png", after)
    zoom = tools.zoom_scale(before, after)
    check(zoom["scale"] > 1.2 and zoom["error"] < 0.7 * zoom["errorAtOne"],
          f"after two fingers moved apart the view shows the base at {zoom['scale']:.2f} times the size "
          f"(grey difference {zoom['error']:.1f} there, {zoom['errorAtOne']:.1f} unscaled; "
          f"before_pinch.png, after_pinch.png)")
    return f"pinch zoomed in {zoom['scale']:.2f}x"


def escape(game, out):
    """Escape opens the settings window with none up, and closes it again, as on the desktop."""
    shown = []
    for _ in range(2):
        for kind in ("keyDown", "keyUp"):
            game.page.call("Input.dispatchKeyEvent", {"type": kind, "key": "Escape", "code": "Escape",
                                                      "windowsVirtualKeyCode": 27})
            game.page.frames(2)
        game.page.frames(30)  # it pops in, or out
        shown.append(game.state().get("windows"))
        if len(shown) == 1:
            save(out, "settings.png", game.page.screenshot())
    check(shown[0] == ["GameOverlayWindow", "SettingsWindow"] and shown[1] == ["GameOverlayWindow"],
          f"Escape, then Escape again, left these windows up: {shown[0]}, then {shown[1]} (settings.png)")
    return "Escape opened the settings and closed them"


def save(out, name, data):
    if out:
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True, help="the folder scripts/web writes")
    parser.add_argument("--assets", required=True, help="the source assets (the item catalogue)")
    parser.add_argument("--out", help="where to keep the screenshots")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.site, "index.html")):
        if not shutil.which("emcc"):
            print("browser site test skipped: emscripten (emcc) is not installed; scripts/setup web installs it")
            sys.exit(77)
        raise Failure(f"no site in {args.site}: scripts/web writes it")
    if args.out:
        os.makedirs(args.out, exist_ok=True)
    sizes = grid_sizes(args.assets)
    view = View(CSS_WIDTH * SCALE, CSS_HEIGHT * SCALE)
    profile = tempfile.mkdtemp(prefix="stockade-site-")
    started = time.monotonic()
    try:
        with StaticServer(args.site) as server, Chromium(profile) as browser:
            tools = ImageTools(browser)
            page = browser.new_page(CSS_WIDTH, CSS_HEIGHT, SCALE)
            game = Game(page, server.url("index.html?seed=1"))
            state = game.open()
            print(check_drawn(game, tools, args.out), flush=True)
            instance, target = move_building(game, state, sizes, view)
            print(f"{BUILDING} {instance} dragged to {target}", flush=True)
            game.wait_for_saved()
            after = [i for i in game.reload()["items"] if i["instanceId"] == instance]
            check(after and (int(after[0]["position"][0]), int(after[0]["position"][2])) == target,
                  f"after a reload the {BUILDING} {instance} stands at "
                  f"{after and after[0]['position']}, not where it was dropped, {target}")
            print(f"after a reload it stands at {target}", flush=True)
            print(pinch(game, tools, args.out), flush=True)
            print(escape(game, args.out), flush=True)
            game.check_console()
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    print(f"site test: all checks held in {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    try:
        main()
    except (Failure, CdpError, AssertionError) as e:
        print(f"site_test: {e}", file=sys.stderr)
        sys.exit(1)
