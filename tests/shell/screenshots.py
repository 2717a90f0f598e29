#!/usr/bin/env python3
"""Screenshots of every screen of the real desktop program, in both
languages and both themes, as 480x580 PNG files.

The program runs under WebKitWebDriver with the same stand-ins as the screens
walk (screens_world.py): a loaded subscription with hosts of every kind, a
connected stand-in core with connections and log lines, the account service
and the update host. For each language and theme the settings are written
before a fresh start, so each set shows the page as a user who chose them
sees it on opening the window. Home is taken before and after connecting.

Not part of the test run: scripts/screenshots.sh runs it. Prints what it
wrote; exits non-zero when a picture could not be taken.
"""

import argparse
import os
import shutil
import struct
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True
from e2e_test import LINK, MODE_PROXY, POWER, STATUS, processes_of, wait_for  # noqa: E402
from e2e_webdriver import WebDriverError  # noqa: E402
from screens_world import CORE_PORTS, Desk, World, ports_free  # noqa: E402

SCREENS = ("home", "account", "diagnostics", "settings")
# Time for a screen's first data and its transitions to settle.
SETTLE_SECONDS = 1.0
# The window's pixels as the X server has them, through the test build's own
# call (saved beside the run's report): the driver's screenshot of the page
# does not always come back.
WINDOW_PICTURE = """
const done = arguments[arguments.length - 1];
window.webkit.messageHandlers.sorvanelle.postMessage(JSON.stringify(
    {command: 'test:screenshot', args: {file: arguments[0]}}))
  .then(() => done({ok: true}), error => done({ok: false, error: String(error)}));
"""


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise RuntimeError("the driver's screenshot is not a PNG")
    return struct.unpack(">II", data[16:24])


def connected(run):
    return "on" in (run.driver.attribute(run.driver.find(STATUS), "class") or "").split()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--driver", default="/usr/bin/WebKitWebDriver")
    parser.add_argument("--vendor", required=True, help="vendor_server.py")
    parser.add_argument("--core", required=True, help="the built stand-in core")
    parser.add_argument("--tools", required=True, help="folder of the built fake tools")
    parser.add_argument("--out", required=True, help="folder for the pictures")
    args = parser.parse_args()
    # The driver starts the program from the run's own folder.
    for name in ("app", "vendor", "core", "tools", "out"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    os.makedirs(args.out, exist_ok=True)

    work = tempfile.mkdtemp(prefix="sorvanelle-screenshots-")
    written, problems = [], []
    world, desk = None, None
    try:
        world = World(args, work, {})
        desk = Desk(world)
        for language in ("en", "ru"):
            for theme in ("dark", "light"):
                world.write_settings({"language": language, "theme": theme, "mode": "proxy",
                                      "subscriptionUrl": LINK, "killSwitch": False,
                                      "dnsLeakProtection": False, "autostart": False})
                run = desk.run(f"report-{language}-{theme}.jsonl")

                def shoot(name):
                    time.sleep(SETTLE_SECONDS)
                    file_name = f"{name}-{language}-{theme}.png"
                    answer = run.driver.execute_async(WINDOW_PICTURE, [file_name])
                    if not answer.get("ok"):
                        problems.append(f"{file_name}: {answer.get('error')}")
                        return
                    with open(os.path.join(work, file_name), "rb") as picture:
                        data = picture.read()
                    size = png_size(data)
                    if size != (480, 580):
                        problems.append(f"{file_name}: {size[0]}x{size[1]}, not 480x580")
                    path = os.path.join(args.out, file_name)
                    with open(path, "wb") as out:
                        out.write(data)
                    written.append(path)

                try:
                    if not run.wait_for_hosts():
                        problems.append(f"{language}/{theme}: the hosts were not shown")
                    shoot("home")
                    if not run.exists("nav.tabbar"):
                        problems.append("the page has no tab bar: only Home was taken")
                        continue
                    # Another program's core may take the fixed ports between
                    # the look and the start: a few tries.
                    for _ in range(3):
                        if not wait_for(lambda: ports_free(CORE_PORTS), 60, 0.5):
                            break
                        run.click(MODE_PROXY)
                        run.click(POWER)
                        if wait_for(lambda: connected(run), 30):
                            break
                    if connected(run):
                        shoot("home-connected")
                    else:
                        problems.append(f"{language}/{theme}: did not connect: "
                                        + run.page_state()[-200:])
                    for screen in SCREENS[1:]:
                        if not run.tab(screen):
                            problems.append(f"{screen}: the screen did not open")
                        shoot(screen)
                    run.tab("home")
                    if connected(run):
                        run.click(POWER)
                        wait_for(lambda: not connected(run), 20)
                finally:
                    run.end()
                    wait_for(lambda: not processes_of(args.app), 20)
    except (WebDriverError, OSError, RuntimeError) as error:
        problems.append("".join(line for line in traceback.format_exception(error) if "tests/shell" in line) + repr(error))
    finally:
        if desk is not None:
            desk.close()
        if world is not None:
            world.stop()

    for path in written:
        print(path)
    for problem in problems:
        print(f"problem: {problem}", file=sys.stderr)
    if problems:
        print(f"kept for a look: {work}", file=sys.stderr)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
