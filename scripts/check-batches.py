#!/usr/bin/env python3
"""Checks, for syntax only, that the sources of every batched target compile both on their own and all
together as one file.

On their own: the build compiles sources eight to a batch, so a source that leans on a batch-mate's include
builds today and breaks as soon as the batches regroup, or in a build without batches.
Together: two sources of a target that define the same file-local name (a helper in an unnamed namespace, a
constant, an alias) fail here, whatever batches the build happens to make of them today. Without it, adding
or removing one source regroups the later ones and breaks files nobody touched.

    python3 scripts/check-batches.py BUILD_DIR [JOBS]     BUILD_DIR: a built configuration (build/test)

Sources the build compiles on their own (SKIP_UNITY_BUILD_INCLUSION) and targets it does not batch are left
out, as the build leaves them out of its batches. A check that passed is remembered under the user's cache
folder, keyed by the compiler, its command and the bytes of every project file the sources include, so a
fresh clone repeats only the checks whose inputs changed."""
import collections
import hashlib
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

INCLUDE = re.compile(rb'^\s*#\s*include\s+"([^"]+)"', re.M)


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


def batch_sources(entry):
    return re.findall(r'^#include "([^"]+)"', pathlib.Path(entry["file"]).read_text(), re.M)


def syntax_command(entry, source):
    """The batch's compile command turned into a syntax-only compile of SOURCE."""
    words = shlex.split(entry["command"])
    output = words.index("-o")
    del words[output : output + 2]
    return [word for word in words if word not in ("-c", entry["file"])] + ["-fsyntax-only", source]


class PassedChecks:
    """Remembers checks that passed, keyed by everything that decides their outcome."""

    def __init__(self, repo, build, compiler):
        self.repo = repo
        self.roots = [repo] + sorted(build.glob("**/*_autogen/include"))
        self.folder = pathlib.Path(os.environ.get("XDG_CACHE_HOME", pathlib.Path.home() / ".cache"))
        self.folder = self.folder / "vessa3" / "source-checks"
        version = subprocess.run([compiler, "--version"], capture_output=True).stdout
        self.compiler = hashlib.sha256(version).hexdigest()
        self.digests = {}

    def _project_files(self, path, seen):
        """PATH and every project file it includes, directly or not, into SEEN."""
        if path in seen:
            return
        seen.add(path)
        for name in INCLUDE.findall(path.read_bytes()):
            name = name.decode()
            for folder in [path.parent] + self.roots:
                candidate = folder / name
                if candidate.is_file():
                    self._project_files(candidate.resolve(), seen)
                    break

    def _digest(self, path):
        if path not in self.digests:
            self.digests[path] = hashlib.sha256(path.read_bytes()).hexdigest()
        return self.digests[path]

    def key(self, command, sources):
        files = set()
        for source in sources:
            self._project_files(pathlib.Path(source).resolve(), files)
        whole = hashlib.sha256(self.compiler.encode())
        # The checkout's own path is not an input: a clone elsewhere reuses the result.
        whole.update(" ".join(command).replace(str(self.repo), "<repo>").encode())
        for path in sorted(files):
            whole.update(f"{str(path).replace(str(self.repo), '<repo>')} {self._digest(path)}\n".encode())
        return whole.hexdigest()

    def passed(self, key):
        return (self.folder / key).exists()

    def remember(self, key):
        self.folder.mkdir(parents=True, exist_ok=True)
        (self.folder / key).touch()


def compile_errors(command, directory, key, memory):
    """The compiler's error lines; empty when it compiles (or compiled before with the same inputs)."""
    if memory.passed(key):
        return []
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    if result.returncode == 0:
        memory.remember(key)
        return []
    return [line for line in result.stderr.splitlines() if "error:" in line] or result.stderr.splitlines()[-5:]


def checks(targets, scratch, memory):
    """(label, command, directory, key) for each source alone and for each target's sources as one file."""
    for target, entries in sorted(targets.items()):
        sources = []
        for entry in entries:
            for source in batch_sources(entry):
                command = syntax_command(entry, source)
                sources.append(source)
                label = f"{os.path.relpath(source, memory.repo)} does not compile on its own:"
                yield label, command, entry["directory"], memory.key(command, [source])
        whole = scratch / f"{target}.cxx"
        whole.write_text("".join(f'#include "{source}"\n' for source in sources))
        command = syntax_command(entries[0], str(whole))
        label = f"{target}: its sources clash when batched together:"
        yield label, command, entries[0]["directory"], memory.key(command[:-1], sources)


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    repo = pathlib.Path(__file__).resolve().parent.parent
    targets = batched_targets(build)
    compiler = shlex.split(next(iter(targets.values()))[0]["command"])[0]
    memory = PassedChecks(repo, build, compiler)
    failed = 0
    with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(jobs) as pool:
        work = list(checks(targets, pathlib.Path(folder), memory))
        results = pool.map(lambda check: (check[0], compile_errors(*check[1:], memory)), work)
        for label, errors in results:
            if errors:
                failed += 1
                print(label)
                print("\n".join("    " + line for line in errors))
    print(f"{len(work) - failed} of {len(work)} sources and batched targets compile "
          f"({len(targets)} targets, each on its own and as one file)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
