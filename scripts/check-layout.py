#!/usr/bin/env python3
"""Checks the layout of the tree: every include points down the layers, no file outside the
user interface, the platform layer and their tests includes a Qt header, and no two source units
include each other, directly or round a longer loop (a unit is a header with its source file).
Exit 1 with one line per fault."""
import os
import re
import sys

# What each folder may include, besides itself. The core is network/, path/ and trip/ together.
CORE = {"base", "network", "path", "trip"}
ALLOWED = {
    "base": {"base"},
    "network": CORE,
    "path": CORE,
    "trip": CORE,
    "search": CORE | {"search"},
    "tools": CORE | {"tools"},
    "json": CORE | {"search", "json"},
    "picture": CORE | {"picture"},
    "server": CORE | {"search", "json", "picture", "server"},
    "platform": {"base", "platform"},
    "ui": CORE | {"search", "json", "picture", "platform", "ui"},
    "apps/nalvo": CORE | {"search", "picture", "platform", "ui", "apps/nalvo"},
    "apps/nalvo-cli": CORE | {"search", "tools", "json", "picture", "apps/nalvo-cli"},
    "apps/nalvo-server": CORE | {"search", "json", "picture", "server", "apps/nalvo-server"},
    "testing": CORE | {"search", "testing"},
}
# Qt headers belong to the interface and what tests or measures it, nowhere else.
QT_ALLOWED = ("platform/", "ui/", "apps/nalvo/", "tests/ui/", "tests/platform/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def folder_of(path):
    parts = path.split("/")
    if parts[0] == "apps" and len(parts) > 2:
        return "apps/" + parts[1]
    if parts[0] == "ui" and len(parts) > 2 and parts[1] == "bench":
        return "ui/bench"  # benchmarks of the interface: a program over it, like bench/
    return parts[0]


def main(root):
    faults = []
    units = {}  # unit -> set of units it includes
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(top, name)
            rel = os.path.relpath(full, root)
            folder = folder_of(rel)
            with open(full, encoding="utf-8") as f:
                text = f.read()
            unit = os.path.splitext(rel)[0]
            deps = units.setdefault(unit, set())
            for kind, target in INCLUDE.findall(text):
                if kind == "<":
                    if target.startswith("Q") and not rel.startswith(QT_ALLOWED):
                        faults.append(f"{rel}: includes the Qt header <{target}>")
                    continue
                if not os.path.exists(os.path.join(root, target)):
                    faults.append(f'{rel}: includes "{target}", not spelled from the root')
                    continue
                to = folder_of(target)
                if folder in ALLOWED and to not in ALLOWED[folder]:
                    faults.append(f'{rel}: {folder}/ may not include "{target}"')
                target_unit = os.path.splitext(target)[0]
                if target_unit != unit:
                    deps.add(target_unit)
    faults += find_cycles(units)
    for fault in faults:
        print(fault)
    print(f"check-layout: {len(units)} units, {len(faults)} faults")
    return 1 if faults else 0


def find_cycles(units):
    faults = []
    state = {}  # 1 visiting, 2 done
    stack = []

    def visit(unit):
        state[unit] = 1
        stack.append(unit)
        for dep in sorted(units.get(unit, ())):
            if state.get(dep) == 1:
                loop = stack[stack.index(dep):] + [dep]
                faults.append("include cycle: " + " -> ".join(loop))
            elif dep not in state:
                visit(dep)
        stack.pop()
        state[unit] = 2

    sys.setrecursionlimit(10000)
    for unit in sorted(units):
        if unit not in state:
            visit(unit)
    return faults


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
