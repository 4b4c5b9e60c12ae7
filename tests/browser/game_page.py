"""The game's page seen from a test: its state on demand, and where the home base shows on the
screen before the player moves the view, to press on buildings: the camera as the game scene sets
it up (templates/game_scene.cpp and item_templates.cpp), and the state's ground grid to find free
cells.

    state, now = dump_state(page)               # the --dump-state JSON, the page's clock
    view = View(1280, 720)                      # drawable pixels
    x, y = view.screen_point((21.5, 0, 31.5))   # pixels from the top-left
"""

import json
import math
import os

CAMERA_POSITION = (-11.74, 30.0, -11.74)
CAMERA_PITCH, CAMERA_YAW = 30.0, 45.0
ORTHOGRAPHIC_SIZE = 10.0  # half the view's height in world units
GROUND_SIZE = 44
DUMP_PREFIX = "stockade-dump-state "


def dump_state(page, timeout=10):
    """The state the game would dump at the end of a run, as it is now (the page's
    Module._stockade_dump_state() writes it to the console as dump=1 does), and the page's
    performance.now() when it was taken."""
    start = len(page.console)
    now = page.evaluate("(() => { Module._stockade_dump_state(); return performance.now(); })()")
    line = page.wait_console(lambda text: text.startswith(DUMP_PREFIX), timeout, "the state dump", start)
    return json.loads(line[len(DUMP_PREFIX):]), now


def _quat_axis(degrees, axis):
    half = math.radians(degrees) / 2
    s = math.sin(half)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(half))


def _quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by + ay * bw + az * bx - ax * bz,
            aw * bz + az * bw + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz)


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _rotate(q, v):
    u, w = q[:3], q[3]
    t = tuple(2 * c for c in _cross(u, v))
    c = _cross(u, t)
    return tuple(v[i] + t[i] * w + c[i] for i in range(3))


def _dot(a, b):
    return sum(x * y for x, y in zip(a, b))


class View:
    def __init__(self, width, height, orthographic_size=ORTHOGRAPHIC_SIZE):
        self.width, self.height = width, height
        self.half_height = orthographic_size
        self.half_width = orthographic_size * width / height
        # Yaw after pitch, as Quat::Euler turns.
        rotation = _quat_mul(_quat_axis(CAMERA_YAW, (0, 1, 0)), _quat_axis(CAMERA_PITCH, (1, 0, 0)))
        self.right = _rotate(rotation, (1, 0, 0))
        self.up = _rotate(rotation, (0, 1, 0))

    def screen_point(self, world):
        """The drawable pixel, from the top-left, that shows the world point."""
        local = tuple(world[i] - CAMERA_POSITION[i] for i in range(3))
        x = (_dot(local, self.right) / self.half_width * 0.5 + 0.5) * self.width
        y_up = (_dot(local, self.up) / self.half_height * 0.5 + 0.5) * self.height
        return x, self.height - y_up

    def on_screen(self, world, margin):
        x, y = self.screen_point(world)
        return margin <= x <= self.width - margin and margin <= y <= self.height - margin


def grid_sizes(assets_dir):
    """Each catalogue item's footprint, by item id."""
    with open(os.path.join(assets_dir, "ItemsCollection.json")) as f:
        return {entry["id"]: entry["gridSize"] for entry in json.load(f)["list"]}


def find_item(state, name):
    for item in state["items"]:
        if item["name"] == name:
            return item
    raise AssertionError(f"no {name} in the state: {[i['name'] for i in state['items']][:40]}")


def free_spot(state, item, size, view, near=3, margin=60):
    """A place (x, z) for the item, at least `near` cells from where it stands, that is free on the
    ground (its own cells apart), with a free cell all round so nothing touches it, and shown well
    inside the screen: the nearest such place."""
    occupied = state["ground"]["occupied"]  # occupied[x][z]
    x0, z0 = int(item["position"][0]), int(item["position"][2])
    own = {(x0 + i, z0 + j) for i in range(size) for j in range(size)}

    def free(x, z):
        return 0 <= x < GROUND_SIZE and 0 <= z < GROUND_SIZE and (occupied[x][z] == "." or (x, z) in own)

    spots = []
    for x in range(GROUND_SIZE - size + 1):
        for z in range(GROUND_SIZE - size + 1):
            distance = max(abs(x - x0), abs(z - z0))
            if distance < near:
                continue
            if not all(free(x + i, z + j) for i in range(-1, size + 1) for j in range(-1, size + 1)):
                continue
            middle = (x + size / 2, 0, z + size / 2)
            if view.on_screen(middle, margin):
                spots.append((abs(x - x0) + abs(z - z0), x, z))
    if not spots:
        raise AssertionError(f"no free place for a {size}x{size} {item['name']} on the screen")
    _, x, z = min(spots)
    return x, z


class Move:
    """The pointer's way to move an item to (x, z): tap it to select it, press on it again, a small
    move that starts the drag, then the drop, half a cell past the target's corner so that the cell
    the item snaps to (rounded down) is the target whatever the rounding on the way."""

    def __init__(self, view, item, size, target):
        px, _, pz = item["position"]
        self.target = target
        self.press = view.screen_point((px + size / 2, 0, pz + size / 2))
        self.start = view.screen_point((px + size / 2 + 0.3, 0, pz + size / 2 + 0.3))
        dx, dz = target[0] - px, target[1] - pz
        self.drop = view.screen_point((px + size / 2 + dx + 0.5, 0, pz + size / 2 + dz + 0.5))

    def path(self, steps=6):
        """The pointer's positions from the drag's start to the drop, a cell or so apart."""
        (x0, y0), (x1, y1) = self.start, self.drop
        return [(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) for i in range(1, steps + 1)]
