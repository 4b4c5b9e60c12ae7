#!/usr/bin/python3
"""Checks the DevTools driver itself on a page of its own (fixture/index.html): a screenshot in
device pixels, mouse and multi-touch input as the page receives it, a reload that keeps IndexedDB,
and a console wait that runs out with a clear message. Exit status 0 when all hold."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import CdpError, CdpTimeout, Chromium, ImageTools  # noqa: E402
from server import StaticServer  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def main():
    profile = tempfile.mkdtemp(prefix="stockade-driver-")
    try:
        with StaticServer(os.path.join(HERE, "fixture")) as server, Chromium(profile) as browser:
            page = browser.new_page(width=640, height=360, scale=2)
            page.navigate(server.url("index.html"))
            page.wait_console(lambda line: line == "fixture-ready visits=1", 20, "the first visit")

            picture = ImageTools(browser).summary(page.screenshot())
            check((picture["width"], picture["height"]) == (1280, 720),
                  f"a 640x360 page at scale 2 gave a {picture['width']}x{picture['height']} screenshot")
            check(picture["colours"] > 10000, f"only {picture['colours']} colours in the screenshot")

            page.mouse("mousePressed", 100, 50)
            page.mouse("mouseMoved", 120, 60)
            page.mouse("mouseReleased", 120, 60)
            page.touch("touchStart", [(3, 200, 100)])
            page.touch("touchStart", [(3, 200, 100), (8, 300, 150)])
            page.touch("touchMove", [(3, 180, 90), (8, 330, 170)])
            page.touch("touchEnd", [(8, 330, 170)])
            page.touch("touchEnd", [])
            received = page.evaluate("received")
            expected = [
                ["mousedown", 100, 50, 1], ["mousemove", 120, 60, 1], ["mouseup", 120, 60, 0],
                ["touchstart", [[3, 200, 100]]],
                ["touchstart", [[3, 200, 100], [8, 300, 150]]],
                ["touchmove", [[3, 180, 90], [8, 330, 170]]],
                ["touchend", [[3, 180, 90]]],
                ["touchend", []],
            ]
            # Chromium may add a mousemove of its own before a press; only ours are compared.
            ours = [event for event in received if event[0] != "mousemove" or event[1:3] == [120, 60]]
            check(ours == expected, f"the page received {received}")

            page.reload()
            page.wait_console(lambda line: line == "fixture-ready visits=2", 20, "the visit after a reload")

            try:
                page.wait_console(lambda line: line == "never", 0.5, "a line the page never writes")
                raise AssertionError("a console wait for a line never written returned")
            except CdpTimeout as e:
                check("a line the page never writes" in str(e), f"a timeout said only: {e}")
            pid = browser.process.pid
        check(browser.process.poll() is not None, "chromium still runs after the driver closed")
        try:
            os.killpg(pid, 0)
            raise AssertionError("a process of chromium's session is left after the driver closed")
        except ProcessLookupError:
            pass
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    print("driver: screenshot, mouse, multi-touch, reload with IndexedDB and timeouts all work")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, CdpError) as e:
        print(f"driver_test: {e}", file=sys.stderr)
        sys.exit(1)
