#!/usr/bin/env python3
"""Fails when an #include of src/ runs against the layer order.

The order below is the one the README's architecture table states; change
both together. The build reads it too (--order): each folder's library links
only the ones before it. A folder may include its own files and any folder listed
before it. A folder's widgets/ sits above its core: core code includes no
widgets/ header of any folder, widgets/ code may include the widgets/ of the
folders before it.
"""
import pathlib
import re
import sys

# Lowest first.
ORDER = [
    "base",
    "data",
    "i18n",
    "context",
    "update",
    "browse",
    "reports",
    "storage",
    "labels",
    "records",
    "users",
    "import",
    "app",
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def place(parts):
    """(folder, is_widgets) of a path below src/, or None for src/ itself."""
    if len(parts) < 2:
        return None
    return parts[0], len(parts) > 2 and parts[1] == "widgets"


def check(src):
    rank = {name: i for i, name in enumerate(ORDER)}
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(src)
        here = place(rel.parts)
        if here is None:
            continue  # main.cpp sits on top of everything
        if here[0] not in rank:
            faults.append(f"{rel}: folder {here[0]} has no place in the layer order")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target_parts = pathlib.PurePosixPath(m.group(1)).parts
            there = place(target_parts)
            if there is None:
                continue  # a file beside this one
            if there[0] not in rank:
                if (src / m.group(1)).exists():
                    faults.append(f"{rel}:{number}: {m.group(1)} is in no layer")
                continue
            upward = rank[there[0]] > rank[here[0]]
            widgets_into_core = there[1] and not here[1]
            if upward or widgets_into_core:
                faults.append(f"{rel}:{number}: includes {m.group(1)} against the layer order")
    return faults


def self_test():
    """The check on a small tree with one include of each kind; the faulty ones must be named."""
    import tempfile
    cases = {
        "data/A.cpp": ['#include "base/B.h"', '#include "data/C.h"', '#include "A.h"'],   # fine
        "data/widgets/W.cpp": ['#include "base/widgets/X.h"', '#include "data/A.h"'],      # fine
        "base/B.cpp": ['#include "data/A.h"'],                                             # upward
        "data/D.cpp": ['#include "data/widgets/W.h"'],                                     # core into widgets
        "context/E.cpp": ['#include "base/widgets/X.h"'],                                  # core into widgets
        "nowhere/F.cpp": [],                                                               # folder in no layer
    }
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for name, lines in cases.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("\n".join(lines) + "\n", encoding="utf-8")
        faults = check(root)
    named = sorted(fault.split(":")[0] for fault in faults)
    expected = ["base/B.cpp", "context/E.cpp", "data/D.cpp", "nowhere/F.cpp"]
    if named != expected:
        print(f"self-test: named {named}, expected {expected}")
        return False
    return True


def main():
    if sys.argv[1:] == ["--order"]:
        # For the build, which makes a library per folder in this order.
        print(" ".join(ORDER))
        return 0
    if not self_test():
        return 2
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "src")
    faults = check(src)
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include(s) against the layer order" if faults else "layer order kept")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
