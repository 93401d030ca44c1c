#!/usr/bin/env python3
"""Compiles every batched target's sources together as one file, for syntax only: two sources of a target
that define the same file-local name (a helper in an unnamed namespace, a constant, an alias) fail here,
whatever batches the build happens to make of them today. Without it, adding or removing one source
regroups the later ones and breaks files nobody touched.

    python3 scripts/check-batches.py BUILD_DIR [JOBS]     BUILD_DIR: a built configuration (build/test)

Sources the build compiles on their own (SKIP_UNITY_BUILD_INCLUSION) and targets it does not batch are left
out, as the build leaves them out of its batches."""
import collections
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def batched_targets(build):
    """{target: [batch entries of compile_commands.json, in batch order]}"""
    targets = collections.defaultdict(list)
    for entry in json.loads((build / "compile_commands.json").read_text()):
        path = entry["file"]
        if "/Unity/unity_" in path and "/CMakeFiles/" in path:
            targets[path.split("/CMakeFiles/")[1].split(".dir/")[0]].append(entry)
    for entries in targets.values():
        entries.sort(key=lambda entry: int(re.search(r"unity_(\d+)_", entry["file"]).group(1)))
    return targets


def check(target, entries, scratch):
    """The compiler's errors for the target's sources as one file; empty when they compile together."""
    sources = []
    for entry in entries:
        sources += re.findall(r'^#include "([^"]+)"', pathlib.Path(entry["file"]).read_text(), re.M)
    whole = scratch / f"{target}.cxx"
    whole.write_text("".join(f'#include "{source}"\n' for source in sources))
    words = shlex.split(entries[0]["command"])
    output = words.index("-o")
    del words[output : output + 2]
    words = [word for word in words if word not in ("-c", entries[0]["file"])]
    result = subprocess.run(words + ["-fsyntax-only", str(whole)], cwd=entries[0]["directory"],
                            capture_output=True, text=True)
    return [line for line in result.stderr.splitlines() if "error:" in line] if result.returncode else []


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    targets = batched_targets(build)
    failed = 0
    with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(jobs) as pool:
        scratch = pathlib.Path(folder)
        results = pool.map(lambda target: (target, check(target, targets[target], scratch)), sorted(targets))
        for target, errors in results:
            if errors:
                failed += 1
                print(f"{target}: its sources clash when batched together:")
                print("\n".join("    " + line for line in errors))
    print(f"{len(targets) - failed} of {len(targets)} batched targets compile as one file")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
