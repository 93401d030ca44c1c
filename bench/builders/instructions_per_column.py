#!/usr/bin/env python3
"""Instructions per column of the field and SQL action naming, and of their numbering peers, at 1x, 4x and
16x the columns: counted by valgrind's callgrind over one pass of each, so that caches, page faults and
the machine's load do not enter (see README.md beside this file).

    python3 bench/builders/instructions_per_column.py [BUILD_DIR]     (BUILD_DIR defaults to build/release)
"""
import json
import os
import subprocess
import sys
import tempfile

COLUMNS = (2000, 8000, 32000)
# Each benchmark's naming and numbering passes: the functions callgrind counts.
BENCHMARKS = {
    "BM_FieldNamesOfRepeatedColumns": ("NameFields", "NumberFields"),
    "BM_SqlActionNamesOfRepeatedColumns": ("NameSqlActions", "NumberSqlActions"),
    "BM_SqlActionNamesOfBasesShortenedAlike": ("NameSqlActions", "NumberSqlActions"),
}


def instructions_per_column(bench, benchmark, columns, function):
    """The instructions one pass of the function takes (with everything it calls), per column."""
    with tempfile.TemporaryDirectory() as folder:
        counts = os.path.join(folder, "callgrind.out")
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={counts}",
             f"--toggle-collect=*::{function}(*", bench,
             f"--benchmark_filter=^{benchmark}/{columns}/", "--benchmark_min_time=0",
             "--benchmark_format=json"],
            capture_output=True, text=True, check=True,
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        # Every iteration makes one pass of the naming and one of the numbering.
        passes = sum(each["iterations"] for each in json.loads(run.stdout)["benchmarks"])
        with open(counts) as lines:
            total = next(int(line.split()[1]) for line in lines if line.startswith("summary:"))
    return total / passes / columns


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    bench = os.path.join(build, "bench", "builders_bench")
    print(f"{'benchmark':<40} {'columns':>8} {'naming':>8} {'numbering':>10} {'growth':>7}")
    for benchmark, (naming, numbering) in BENCHMARKS.items():
        fewest = None
        for columns in COLUMNS:
            named = instructions_per_column(bench, benchmark, columns, naming)
            numbered = instructions_per_column(bench, benchmark, columns, numbering)
            fewest = fewest or named
            print(f"{benchmark:<40} {columns:>8} {named:>8.0f} {numbered:>10.0f} {named / fewest:>7.3f}")


if __name__ == "__main__":
    main()
