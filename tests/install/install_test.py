#!/usr/bin/python3
"""Installs the build into a temporary root as a package lays it out (DESTDIR, prefix /usr) and
checks what a player gets: the files in their places, the desktop entry and the metainfo valid,
the version and options the manual names, and the installed game playing the same game as the
build's from a folder of its own, with the window module from lib/stockade and the assets from
share/stockade alone. With --cpack, the Debian package instead: its dependencies, and its game
unpacked and run. Exit status 0 when all hold."""

import argparse
import filecmp
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

APP_ID = "io.github.stockade_game.Stockade"
ICON_SIZES = (48, 64, 128, 256)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=60, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def files_under(folder):
    for top, _, names in os.walk(folder):
        for name in names:
            yield os.path.relpath(os.path.join(top, name), folder)


def check_layout(usr, build, source):
    for program in ("stockade", "stockade-path", "item_editor"):
        check(os.access(os.path.join(usr, "bin", program), os.X_OK), f"bin/{program} is not installed")
    for path in ("lib/stockade/libstockade-window.so", "share/applications/stockade.desktop",
                 f"share/metainfo/{APP_ID}.metainfo.xml", "share/man/man6/stockade.6"):
        check(os.path.isfile(os.path.join(usr, path)), f"{path} is not installed")
    for n in ICON_SIZES:
        icon = os.path.join(usr, f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png")
        check(os.path.isfile(icon), f"no {n}x{n} icon")
        check(png_size(icon) == (n, n), f"the {n}x{n} icon is {png_size(icon)}")
    # Every generated and hand-authored asset, the same bytes, in the one installed folder.
    share = os.path.join(usr, "share/stockade")
    for folder in (os.path.join(build, "assets"), os.path.join(source, "assets")):
        names = list(files_under(folder))
        check(names, f"{folder} holds nothing")
        for name in names:
            installed = os.path.join(share, name)
            check(os.path.isfile(installed) and filecmp.cmp(os.path.join(folder, name), installed, shallow=False),
                  f"share/stockade/{name} is not the build's {folder}/{name}")


def check_desktop_files(usr):
    entry = os.path.join(usr, "share/applications/stockade.desktop")
    metainfo = os.path.join(usr, f"share/metainfo/{APP_ID}.metainfo.xml")
    for command in (["desktop-file-validate", entry], ["appstreamcli", "validate", "--no-net", metainfo]):
        check(shutil.which(command[0]), f"{command[0]} is missing: scripts/setup test installs it")
        result = run(command)
        check(result.returncode == 0, f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
    with open(entry) as f:
        lines = f.read().splitlines()
    for line in ("Exec=stockade", f"Icon={APP_ID}", "Categories=Game;StrategyGame;"):
        check(line in lines, f"the desktop entry lacks {line}")


def check_version_and_options(usr, build, source, env):
    stockade = os.path.join(usr, "bin/stockade")
    version = run([stockade, "--version"], env=env)
    check(version.returncode == 0, f"--version: status {version.returncode}")
    match = re.fullmatch(r"stockade (\d+(?:\.\d+)+)(?: \(git [0-9a-z.-]+\))?\n", version.stdout)
    check(match, f"--version printed {version.stdout!r}")
    check(version.stdout == run([os.path.join(build, "stockade"), "--version"]).stdout,
          "the installed program's version is not the build's")
    with open(os.path.join(usr, f"share/metainfo/{APP_ID}.metainfo.xml")) as f:
        releases = re.findall(r'<release version="([^"]+)"', f.read())
    check(releases and releases[0] == match.group(1),
          f"the metainfo's newest release is {releases[:1]}, the program's version {match.group(1)}")

    shown = run([stockade, "--help"], env=env)
    check(shown.returncode == 0, f"--help: status {shown.returncode}")
    options = set(re.findall(r"^\s+(?:-h,)?(--[a-z-]+)", shown.stdout, re.M))
    check(len(options) > 15, f"--help lists only {sorted(options)}")
    with open(os.path.join(usr, "share/man/man6/stockade.6")) as f:
        manual = f.read().replace("\\-", "-")
    with open(os.path.join(source, "README.md")) as f:
        readme = f.read()
    check(f'"Stockade {match.group(1)}"' in manual, f"the manual page's title does not name version {match.group(1)}")
    for option in sorted(options):
        check(re.search(rf"\B{option}\b", manual), f"the manual page does not name {option}")
        check(option in readme, f"the README does not name {option}")


def play(program, root, name, env):
    """A headless run of 60 frames from the root folder; its status, error lines and state."""
    state = os.path.join(root, name + ".json")
    result = run([program, "--headless", "--frames", "60", "--seed", "11", "--data-dir", os.path.join(root, name),
                  "--dump-state", state], cwd=root, env=env)
    errors = [line for line in result.stderr.splitlines() if line.startswith("error:")]
    dumped = b""
    if os.path.exists(state):
        with open(state, "rb") as f:
            dumped = f.read()
    return result.returncode, errors, dumped


def check_package(root, build, cpack, env):
    """The Debian package scripts/package makes: its dependencies, and its game unpacked and run."""
    made = run([cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB", "-B", root])
    check(made.returncode == 0, f"cpack failed:\n{made.stdout}{made.stderr}")
    debs = [name for name in os.listdir(root) if name.endswith(".deb")]
    check(len(debs) == 1 and re.fullmatch(r"stockade_\d+(\.\d+)+_[a-z0-9]+\.deb", debs[0]), f"cpack made {debs}")
    deb = os.path.join(root, debs[0])
    depends = run(["dpkg-deb", "--field", deb, "Depends"]).stdout
    for package in ("fonts-dejavu-core", "libc6", "libsdl2-2.0-0", "libepoxy0"):
        check(re.search(rf"(^|, ){re.escape(package)}\b", depends),
              f"the package does not depend on {package}: {depends}")
    unpacked = os.path.join(root, "unpacked")
    check(run(["dpkg-deb", "-x", deb, unpacked]).returncode == 0, f"{deb} does not unpack")
    status, errors, state = play(os.path.join(unpacked, "usr/bin/stockade"), root, "unpacked", env)
    check(status == 0 and not errors and state, f"the packaged game: status {status}, {errors[:5]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", help="check the Debian package this cpack makes instead")
    args = parser.parse_args()
    env = {k: v for k, v in os.environ.items() if k != "STOCKADE_ASSET_PATH"}
    root = tempfile.mkdtemp(prefix="stockade-install-")
    try:
        if args.cpack:
            check_package(root, args.build, args.cpack, env)
            print("install test: the Debian package holds")
            return 0
        installed = run([args.cmake, "--install", args.build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=root))
        check(installed.returncode == 0, f"cmake --install failed:\n{installed.stdout}{installed.stderr}")
        usr = os.path.join(root, "usr")
        check_layout(usr, args.build, args.source)
        check_desktop_files(usr)
        check_version_and_options(usr, args.build, args.source, env)

        stockade = os.path.join(usr, "bin/stockade")
        status, errors, state = play(stockade, root, "installed", env)
        check(status == 0 and not errors, f"the installed game: status {status}, {errors[:5]}")
        _, _, built = play(os.path.join(args.build, "stockade"), root, "built", env)
        check(state == built, "the installed game played another game than the build's")
        if shutil.which("xvfb-run"):
            # The window system's libraries keep a few allocations to the end, which a leak check
            # of a sanitized build would count against the game.
            window = run(["xvfb-run", "-a", stockade, "--frames", "3", "--data-dir", os.path.join(root, "window")],
                         cwd=root, env=dict(env, ASAN_OPTIONS="detect_leaks=0",
                                            XDG_CONFIG_HOME=os.path.join(root, "config")))
            check(window.returncode == 0, f"the installed game's window: status {window.returncode}: {window.stderr}")

        # With its asset folder emptied the installed game finds nothing: it never falls back on
        # the build's or the source tree's folders.
        share = os.path.join(usr, "share/stockade")
        aside = os.path.join(root, "aside")
        os.mkdir(aside)
        for name in os.listdir(share):
            os.rename(os.path.join(share, name), os.path.join(aside, name))
        _, errors, _ = play(stockade, root, "emptied", env)
        check(any("ItemsCollection" in line for line in errors) and any("Texture not found" in line for line in errors),
              f"with share/stockade empty the installed game still found its assets: {errors[:3]}")
    except AssertionError as e:
        print(f"install test: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("install test: the installed layout, its desktop files and the installed game all hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
