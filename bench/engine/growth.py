#!/usr/bin/env python3
"""Growth exponents of the engine's page benchmarks by instruction count.

Counts each page's instructions per expansion under callgrind (a run of three less a run of one, halved:
the run of one holds the setting up and the page's parse) at each of its sizes, and prints the exponent
log(i2 / i1) / log(n2 / n1) between neighbouring sizes. Instructions do not move with the machine's load, so
the exponents say how the work grows, not how busy the machine was.

    python3 bench/engine/growth.py [FILTER]       # FILTER: a regular expression over the benchmark names

VESSA_ENGINE_BENCH names another build of engine_bench; VESSA_GROWTH_JOBS the runs at once (default 4).
"""

import concurrent.futures
import math
import os
import re
import subprocess
import sys
import tempfile

BENCH = os.environ.get("VESSA_ENGINE_BENCH", "build/release/bench/engine_bench")

# Page kinds, whose work should grow linearly with their size. The bounded ones (the loop to the output
# bound, the branching value, the regular expressions at their bounds, the page that ends at an @EXIT) and
# the benchmarks of caches, fetches, scripts and parsed-form sizes are measured elsewhere.
PAGES = [
    "ExpandNonRepeatingPage", "ExpandTagRichPage", "ExpandReportPage", "ExpandPage", "ExpandRows",
    "MapArrayRows", "FilterArrayRows", "ArrayFromValue", "AssignVariables", "ShiftArrayRows",
    "UnshiftArrayRows", "CalcTags", "ExpandElseIfChain",
    "ExpandNestedTags", "NestedTagBodies", "ExpandUnclosedOpeners/IF", "ExpandUnclosedOpeners/ROWS",
    "ExpandConditionParagraphs", "ExpandMixedParagraphs", "ExpandStringParagraphs",
    "ExpandValueTestParagraphs", "ExpandDateParagraphs", "ExpandFormatParagraphs",
    "ExpandLiteralParagraphs", "ExpandRequestParagraphs", "ExpandArrayRowParagraphs", "ExpandDebugParagraphs",
    "ExpandDebugParagraphsShown",
]


def sizes_of(page):
    """The sizes the benchmark runs the page at, in order."""
    listing = subprocess.run([BENCH, "--benchmark_list_tests", f"--benchmark_filter=^{page}/[0-9]+$"],
                             check=True, capture_output=True, text=True).stdout.split()
    return sorted(int(name.rsplit("/", 1)[1]) for name in listing)


def instructions(page, size, repetitions):
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={folder}/out", BENCH,
             f"--benchmark_filter=^{page}/{size}$", "--benchmark_min_time=0.000001",
             f"--benchmark_repetitions={repetitions}"],
            check=True, capture_output=True, text=True)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def per_expansion(page, size):
    return (instructions(page, size, 3) - instructions(page, size, 1)) / 2


def main():
    pattern = re.compile(sys.argv[1] if len(sys.argv) > 1 else ".")
    pages = [page for page in PAGES if pattern.search(page)]
    runs = [(page, size) for page in pages for size in sizes_of(page)]
    with concurrent.futures.ThreadPoolExecutor(int(os.environ.get("VESSA_GROWTH_JOBS", "4"))) as pool:
        counts = dict(zip(runs, pool.map(lambda run: per_expansion(*run), runs)))
    print("| page | sizes | instructions per expansion | exponents |")
    print("|---|---|---|---|")
    for page in pages:
        sizes = [size for (name, size) in runs if name == page]
        values = [counts[(page, size)] for size in sizes]
        exponents = [math.log(values[k + 1] / values[k]) / math.log(sizes[k + 1] / sizes[k])
                     for k in range(len(sizes) - 1)]
        print(f"| `{page}` | {', '.join(map(str, sizes))} | "
              f"{', '.join(f'{value / 1e6:.2f} M' for value in values)} | "
              f"{', '.join(f'{exponent:.2f}' for exponent in exponents)} |")


if __name__ == "__main__":
    main()
