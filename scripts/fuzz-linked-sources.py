#!/usr/bin/env python3
"""Writes fuzz/LinkedSources.cmake: the sources of the widget libraries that the fuzz targets link, found as
the linker finds them, so that the fuzz build compiles only those.

    python3 scripts/fuzz-linked-sources.py [BUILD_DIR]     BUILD_DIR: a built test configuration (build/test)

BUILD_DIR must compile each source on its own (configured with -DVESSA_UNITY=OFF): a batch's object file
would not tell which of its sources the linker needs.

Each fuzz target is compiled once more here with the flags of the test build, then the members of the test
build's static libraries that the linker would pull for it are followed from symbol to symbol. Run it again
when a fuzz target fails to link for a symbol of a widget library."""
import collections
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
WIDGET_LIBRARIES = ["platform", "browser_common", "shell", "controls", "actions", "builders", "vessa_projects"]


def archives(build):
    """Every static library of the build, and the objects of each: {library: {member: source}}."""
    commands = json.loads((build / "compile_commands.json").read_text())
    members = collections.defaultdict(dict)
    for entry in commands:
        words = shlex.split(entry["command"])
        output = words[words.index("-o") + 1]
        if "/CMakeFiles/" not in output or ".dir/" not in output:
            continue
        library = output.split("/CMakeFiles/")[1].split(".dir/")[0]
        if "/Unity/" in output:
            sys.exit(f"{build} compiles sources in batches: configure it with -DVESSA_UNITY=OFF and build it")
        source = pathlib.Path(entry["file"]).resolve()
        members[library][pathlib.Path(output).name] = source
    found = {}
    for path in build.rglob("lib*.a"):
        library = path.name[3:-2]
        if library in members:
            found[library] = (path, members[library])
    return found, commands


def symbols(path):
    """The symbols defined by and missing from each member of an archive or object file."""
    defined, missing = {}, collections.defaultdict(set)
    listing = subprocess.run(["nm", "-A", "--format=posix", str(path)], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        where, rest = line.rsplit(": ", 1)
        name, kind = rest.split()[:2]
        member = where.split("[")[-1].rstrip("]") if "[" in where else where
        if kind == "U":
            missing[member].add(name)
        elif kind.isupper() or kind in "uvw":
            defined.setdefault(name, member)
    return defined, missing


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "test").resolve()
    libraries, commands = archives(build)
    providers, wants = {}, {}
    for library, (path, _) in libraries.items():
        defined, missing = symbols(path)
        for name, member in defined.items():
            providers.setdefault(name, (library, member))
        for member, names in missing.items():
            wants[(library, member)] = names
    # A widget library's flags, without its output, input, precompiled header and sanitizers.
    widget_flags = next(shlex.split(e["command"]) for e in commands if "/platform/" in e["file"])
    compiler, flags, words = widget_flags[0], [], iter(widget_flags[1:])
    for word in words:
        if word in ("-o", "-c", "-include"):
            next(words)
        elif not word.startswith(("-fsanitize", "-fno-sanitize")):
            flags.append(word)
    pulled = collections.defaultdict(set)
    with tempfile.TemporaryDirectory() as scratch:
        for source in sorted((ROOT / "fuzz").glob("*.cpp")):
            obj = pathlib.Path(scratch) / (source.stem + ".o")
            subprocess.run([compiler, *flags, "-c", str(source), "-o", str(obj)], check=True)
            queue = list(symbols(obj)[1][str(obj)])
            seen = set()
            while queue:
                name = queue.pop()
                if name in seen or name not in providers:
                    continue
                seen.add(name)
                library, member = providers[name]
                if member not in pulled[library]:
                    pulled[library].add(member)
                    queue.extend(wants.get((library, member), ()))
    lines = ["# Written by scripts/fuzz-linked-sources.py: the sources of the widget libraries that the fuzz",
             "# targets link; the fuzz build compiles only these of them. Run the script again when a fuzz",
             "# target fails to link for a symbol of one of these libraries."]
    for library in WIDGET_LIBRARIES:
        if library not in libraries:
            continue
        folder = ROOT
        sources = sorted(str(libraries[library][1][m].relative_to(folder)) for m in pulled[library]
                         if m in libraries[library][1])
        # An empty list stays defined: the library compiles nothing in the fuzz build.
        lines.append(f"set(VESSA_FUZZ_LINKED_{library} \"\"" if not sources else f"set(VESSA_FUZZ_LINKED_{library}")
        lines += [f"    {s}" for s in sources]
        lines.append(")")
    (ROOT / "fuzz" / "LinkedSources.cmake").write_text("\n".join(lines) + "\n")


main()
