#!/usr/bin/env python3
"""Checks that a program defines every symbol its module leaves to it.

    check-module-symbols.py PROGRAM MODULE

The editors' module calls the program's own code, which the program exports. The program links its
libraries statically, so it holds only what it uses itself: a symbol only the module needs would make
loading the module fail at run time. Every symbol the module leaves undefined must be defined by the program
or by a library the module itself loads; weak ones may stay undefined.
"""
import subprocess
import sys


def dynamic_symbols(path, *options):
    lines = subprocess.run(['nm', '-D', *options, path], check=True, capture_output=True, text=True).stdout
    return lines.splitlines()


def needed_libraries(path):
    output = subprocess.run(['ldd', path], check=True, capture_output=True, text=True).stdout
    return [line.split('=>')[1].split()[0] for line in output.splitlines()
            if '=>' in line and line.split('=>')[1].strip().startswith('/')]


def main(program, module):
    undefined = set()
    for line in dynamic_symbols(module, '--undefined-only'):
        kind, name = line.split()[-2:]
        if kind == 'U':
            undefined.add(name.split('@')[0])
    defined = set()
    for path in [program, *needed_libraries(module)]:
        defined.update(line.split()[-1].split('@')[0] for line in dynamic_symbols(path, '--defined-only'))
    missing = sorted(undefined - defined)
    for name in missing:
        print(f'{module}: {name} is defined neither by {program} nor by a library the module loads',
              file=sys.stderr)
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:]))
