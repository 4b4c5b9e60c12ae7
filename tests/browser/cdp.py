"""A small driver for headless Chromium over the DevTools protocol, for the browser tests.

    with Chromium(profile_dir) as browser:
        page = browser.new_page(width=1280, height=720)
        page.navigate("http://127.0.0.1:8123/index.html?seed=1")
        line = page.wait_console(lambda text: text.startswith("ready"), timeout=30)
        page.mouse("mousePressed", 400, 300)
        png = page.screenshot()

Chromium runs in a session of its own and is killed with everything it started when the driver
closes, when the test process exits, and when the test process itself is killed (the kernel sends
it SIGKILL once its parent dies). Every wait has a bound; a wait that runs out raises CdpError
naming what it waited for, with the last console lines.
"""

import atexit
import base64
import ctypes
import itertools
import json
import os
import signal
import subprocess
import time

import websocket

CHROMIUM = os.environ.get("STOCKADE_CHROMIUM", "/usr/bin/chromium")


class CdpError(Exception):
    pass


class CdpTimeout(CdpError):
    pass


def _die_with_parent():
    # Run in the child between fork and exec: SIGKILL once the test process is gone.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Chromium:
    def __init__(self, profile_dir, extra_args=(), start_timeout=30):
        self.profile_dir = profile_dir
        os.makedirs(profile_dir, exist_ok=True)
        port_file = os.path.join(profile_dir, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)
        args = [CHROMIUM, "--headless=new", "--no-sandbox", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--remote-debugging-port=0",
                "--user-data-dir=" + profile_dir, "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows", "--mute-audio",
                "--window-size=1280,720", *extra_args, "about:blank"]
        self._log_path = os.path.join(profile_dir, "chromium.log")
        self._log = open(self._log_path, "wb")
        try:
            self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self._log,
                                            stderr=subprocess.STDOUT, start_new_session=True,
                                            preexec_fn=_die_with_parent)
        except OSError as e:
            self._log.close()
            raise CdpError(f"cannot start {CHROMIUM}: {e} (scripts/setup test installs chromium)")
        atexit.register(self.close)
        self._pages = []
        try:
            port = self._read_port(port_file, start_timeout)
            self.endpoint = f"127.0.0.1:{port}"
            self._browser = _Connection(self._browser_socket_url(port_file), self)
        except BaseException:
            self.close()
            raise

    def _read_port(self, port_file, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise CdpError(f"chromium exited with status {self.process.returncode} before it "
                               f"listened: {self.log_tail()}")
            try:
                with open(port_file) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2 and lines[0].strip().isdigit():
                    return int(lines[0])
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        raise CdpError(f"chromium wrote no {port_file} within {timeout} s: {self.log_tail()}")

    def _browser_socket_url(self, port_file):
        with open(port_file) as f:
            path = f.read().split("\n")[1].strip()
        return f"ws://{self.endpoint}{path}"

    def log_tail(self, lines=8):
        try:
            with open(self._log_path, "rb") as f:
                text = f.read()[-4000:].decode(errors="replace")
            return " | ".join(text.strip().split("\n")[-lines:])
        except OSError:
            return "(no log)"

    def new_page(self, width=1280, height=720, scale=1.0, url="about:blank", background=False):
        """Opens a tab of its own, sized width x height CSS pixels at scale device pixels each. A tab
        in the background leaves the one in front running: a hidden page draws no frames, and
        touches sent to it wait for a frame that never comes."""
        target = self._browser.call("Target.createTarget",
                                    {"url": "about:blank", "background": background})["targetId"]
        page = Page(_Connection(f"ws://{self.endpoint}/devtools/page/{target}", self), self, target)
        self._pages.append(page)
        page.set_viewport(width, height, scale)
        if url != "about:blank":
            page.navigate(url)
        return page

    def close(self):
        for page in getattr(self, "_pages", []):
            page.connection.close()
        if getattr(self, "_browser", None):
            self._browser.close()
        process = getattr(self, "process", None)
        if process and process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if process:
            # Its helpers (renderer, GPU) are in the same session: make sure none is left.
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except (ProcessLookupError, PermissionError):
                    break
                time.sleep(0.05)
        if getattr(self, "_log", None) and not self._log.closed:
            self._log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class _Connection:
    """One DevTools socket: numbered calls and their answers, events kept in arrival order."""

    def __init__(self, url, browser, timeout=15):
        self.browser = browser
        try:
            self.socket = websocket.create_connection(url, timeout=timeout, suppress_origin=True)
        except Exception as e:
            raise CdpError(f"cannot connect to {url}: {e}")
        self.ids = itertools.count(1)
        self.events = []
        self.listeners = []

    def call(self, method, params=None, timeout=30):
        number = next(self.ids)
        self.socket.send(json.dumps({"id": number, "method": method, "params": params or {}}))
        deadline = time.monotonic() + timeout
        while True:
            message = self.receive(deadline, f"the answer to {method}")
            if message.get("id") == number:
                if "error" in message:
                    raise CdpError(f"{method}: {message['error'].get('message')} "
                                   f"{message['error'].get('data', '')}".strip())
                return message.get("result", {})

    def receive(self, deadline, waiting_for):
        """The next message; events are also handed to the listeners."""
        left = deadline - time.monotonic()
        if left <= 0:
            raise CdpTimeout(f"timed out waiting for {waiting_for}")
        self.socket.settimeout(left)
        try:
            raw = self.socket.recv()
        except websocket.WebSocketTimeoutException:
            raise CdpTimeout(f"timed out waiting for {waiting_for}")
        except (websocket.WebSocketException, OSError) as e:
            state = self.browser.process.poll()
            gone = f" (chromium exited with status {state}: {self.browser.log_tail()})" if state is not None else ""
            raise CdpError(f"the DevTools connection broke while waiting for {waiting_for}: {e}{gone}")
        message = json.loads(raw)
        if "method" in message:
            self.events.append(message)
            for listener in self.listeners:
                listener(message)
        return message

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass


def _console_text(params):
    parts = []
    for arg in params.get("args", []):
        if "value" in arg:
            value = arg["value"]
            parts.append(value if isinstance(value, str) else json.dumps(value))
        else:
            parts.append(arg.get("description", arg.get("type", "")))
    return " ".join(parts)


class Page:
    def __init__(self, connection, browser, target):
        self.connection = connection
        self.browser = browser
        self.target = target
        self.console = []   # every console line and uncaught exception, in order
        self.loads = 0      # load events seen
        self._button_down = False
        connection.listeners.append(self._on_event)
        for domain in ("Page.enable", "Runtime.enable"):
            connection.call(domain)

    def _on_event(self, message):
        method, params = message["method"], message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            self.console.append(_console_text(params))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            description = details.get("exception", {}).get("description") or details.get("text", "")
            self.console.append("uncaught: " + description)
        elif method == "Page.loadEventFired":
            self.loads += 1

    def call(self, method, params=None, timeout=30):
        return self.connection.call(method, params, timeout)

    def set_viewport(self, width, height, scale=1.0):
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def _wait_for_load(self, loads_before, timeout, what):
        deadline = time.monotonic() + timeout
        while self.loads <= loads_before:
            self.connection.receive(deadline, f"{what} to load")

    def navigate(self, url, timeout=30):
        loads = self.loads
        self.console.clear()
        result = self.call("Page.navigate", {"url": url}, timeout)
        if result.get("errorText"):
            raise CdpError(f"cannot open {url}: {result['errorText']}")
        self._wait_for_load(loads, timeout, url)

    def reload(self, timeout=30):
        loads = self.loads
        self.console.clear()
        self.call("Page.reload", {"ignoreCache": False}, timeout)
        self._wait_for_load(loads, timeout, "the reloaded page")

    def wait_console(self, matches, timeout, what=None, start=0):
        """The first console line from index start on for which matches(line) holds."""
        deadline = time.monotonic() + timeout
        seen = start
        while True:
            for line in self.console[seen:]:
                if matches(line):
                    return line
            seen = max(seen, len(self.console))
            try:
                self.connection.receive(deadline, what or "a console line")
            except CdpTimeout as e:
                tail = " | ".join(line[:200] for line in self.console[-6:])
                raise CdpTimeout(f"{e}; last console lines: {tail or '(none)'}") from None

    def pump(self, seconds):
        """Lets the page run for a while, collecting what it logs."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self.connection.receive(deadline, "nothing")
        except CdpTimeout:
            pass

    def frames(self, count=2, timeout=30):
        """Returns once the page has shown `count` more animation frames: with two, a frame of
        the page's own loop has surely run between the input sent before and whatever follows."""
        self.evaluate("new Promise(done => { let n = %d; const next = () => --n > 0 ? "
                      "requestAnimationFrame(next) : done(); requestAnimationFrame(next); })" % count, timeout)

    def evaluate(self, expression, timeout=30):
        """The value of a JavaScript expression (a promise is awaited)."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"evaluating {expression[:80]!r}: {text}")
        return result["result"].get("value")

    def screenshot(self, timeout=60):
        """A PNG of the page as shown, in device pixels."""
        data = self.call("Page.captureScreenshot", {"format": "png"}, timeout)["data"]
        return base64.b64decode(data)

    def mouse(self, kind, x, y, button="left", timeout=10):
        """kind: mousePressed, mouseReleased or mouseMoved, at CSS pixels from the top-left."""
        pressed = kind == "mousePressed" or (kind == "mouseMoved" and self._button_down)
        params = {"type": kind, "x": x, "y": y, "button": button if kind != "mouseMoved" or pressed else "none",
                  "buttons": 1 if pressed else 0, "clickCount": 1 if kind != "mouseMoved" else 0}
        self.call("Input.dispatchMouseEvent", params, timeout)
        if kind == "mousePressed":
            self._button_down = True
        elif kind == "mouseReleased":
            self._button_down = False

    def touch(self, kind, points, timeout=10):
        """kind: touchStart, touchMove, touchEnd or touchCancel; points: (id, x, y) of every finger
        down after a start or a move, of the fingers lifted by an end (an empty list lifts all)."""
        touch_points = [{"x": x, "y": y, "id": ident, "radiusX": 1, "radiusY": 1, "force": 1}
                        for ident, x, y in points]
        self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": touch_points}, timeout)


IMAGE_TOOLS_JS = r"""
window.imageTools = {
  async pixels(b64) {
    const bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, bitmap.width, bitmap.height);
  },
  async summary(b64) {
    const image = await this.pixels(b64);
    const colours = new Set();
    const d = image.data;
    for (let i = 0; i < d.length; i += 4) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return {width: image.width, height: image.height, colours: colours.size};
  },
  // Grey levels at a quarter of the size, for comparing pictures quickly.
  grey(image) {
    const w = image.width >> 2, h = image.height >> 2, g = new Float32Array(w * h), d = image.data;
    for (let y = 0; y < h; y++)
      for (let x = 0; x < w; x++) {
        const i = ((y * 4) * image.width + x * 4) * 4;
        g[y * w + x] = 0.3 * d[i] + 0.59 * d[i + 1] + 0.11 * d[i + 2];
      }
    return {w, h, g};
  },
  // How much larger the second picture shows what the first did, about the centre: the scale s
  // (from 0.5 to 4) for which after(c + (p - c) * s) looks most like before(p) over the middle
  // half of the screen, with the mean grey difference at that scale and at 1.
  async zoomScale(beforeB64, afterB64) {
    const a = this.grey(await this.pixels(beforeB64)), b = this.grey(await this.pixels(afterB64));
    const cx = a.w / 2, cy = a.h / 2;
    const error = s => {
      let sum = 0, n = 0;
      for (let y = Math.floor(a.h / 4); y < a.h * 3 / 4; y += 2)
        for (let x = Math.floor(a.w / 4); x < a.w * 3 / 4; x += 2) {
          const bx = Math.round(cx + (x - cx) * s), by = Math.round(cy + (y - cy) * s);
          if (bx < 0 || by < 0 || bx >= b.w || by >= b.h) continue;
          sum += Math.abs(a.g[y * a.w + x] - b.g[by * b.w + bx]);
          n++;
        }
      return n > 100 ? sum / n : Infinity;
    };
    let best = 1, bestError = error(1);
    for (let s = 0.5; s <= 4.0001; s += 0.01) {
      const e = error(s);
      if (e < bestError) { best = s; bestError = e; }
    }
    return {scale: best, error: bestError, errorAtOne: error(1)};
  },
};
"""


class ImageTools:
    """Pictures looked at in a tab of their own: the browser decodes the PNG, the numbers come back."""

    def __init__(self, browser):
        self.page = browser.new_page(width=200, height=200, background=True)
        self.page.evaluate(IMAGE_TOOLS_JS)

    def summary(self, png):
        """{width, height, colours}: the size in pixels and the number of distinct RGB colours."""
        return self.page.evaluate(f"imageTools.summary('{base64.b64encode(png).decode()}')", timeout=60)

    def zoom_scale(self, before, after):
        b64 = [base64.b64encode(p).decode() for p in (before, after)]
        return self.page.evaluate(f"imageTools.zoomScale('{b64[0]}', '{b64[1]}')", timeout=120)
