#!/usr/bin/env python3
"""Fails when a folder of src/ includes a header of a folder above it.

The folders, lowest first; a folder may include its own headers and those of
any folder before it in this list. A folder under another one (platform/win32,
shell/win32) belongs to its parent. A folder of src/ that is not in the list
fails the check too, so that a new one is given its place here.
"""

import pathlib
import re
import sys

LAYERS = [
    "base",            # text, JSON records, result types, fixed endpoints
    "platform",        # OS facilities behind small interfaces
    "page",            # the built page, embedded
    "updater",         # the desktop program's updater
    "app_handle",      # the application handle App and the settings' effects
    "settings",        # the settings store
    "core",            # the core program, its manifest and paths
    "config_builder",  # the core's configuration
    "subscription",    # the subscription, the host list, the account service
    "runtime",         # the running core and the network around it
    "system",          # the logon task, the programs that run
    "commands",        # the command table and the command bodies
    "app",             # run step, hooks, tray logic, the page bridge
    "shell",           # the desktop programs' windows
    "cli",             # sorvanelle-cli
]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_0-9]+)/', re.MULTILINE)


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    rank = {name: i for i, name in enumerate(LAYERS)}
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".inc") or not path.is_file():
            continue
        folder = path.relative_to(src).parts[0]
        if len(path.relative_to(src).parts) == 1:
            continue  # nothing but CMake files sit at the top
        if folder not in rank:
            problems.append(f"{path}: the folder {folder}/ has no place in the layer order")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if included in rank and rank[included] > rank[folder]:
                problems.append(f"{path}: {folder}/ includes {included}/, a layer above it")
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) against the layer order (scripts/check-layers.py)")
        return 1
    print("every include points down the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
