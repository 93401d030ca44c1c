#!/usr/bin/env python3
"""Growth exponents of the engine's page benchmarks by instruction count.

Counts each page's instructions per expansion under callgrind (a run of three less a run of one, halved:
the run of one holds the setting up and the page's parse) at each of its sizes, and prints the exponent
log(i2 / i1) / log(n2 / n1) between neighbouring sizes. Instructions do not move with the machine's load, so
the exponents say how the work grows, not how busy the machine was.

    python3 bench/engine/growth.py [FILTER]       # FILTER: a regular expression over the benchmark names
    python3 bench/engine/growth.py --cpu ROUNDS [FILTER]

VESSA_ENGINE_BENCH names another build of engine_bench; VESSA_GROWTH_JOBS the runs at once (default 4).

With --cpu the exponents are taken from CPU time per expansion instead, one run at a time: each round runs
every size of every page once (the sizes in the reverse order every other round, so that no size always
follows another), and the exponents of each round are computed from that round's times, so that a change of
the machine's load between rounds moves the rounds' exponents, not one size against another. It prints the
median exponent of the rounds with the lowest and highest.
"""

import concurrent.futures
import json
import math
import statistics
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
    "MapArrayRows", "FilterArrayRows", "DistinctArrayRows", "UnionArrayRows", "IntersectArrayRows",
    "TransposeArrayRows", "ArrayFromValue", "AssignVariables", "ShiftArrayRows",
    "UnshiftArrayRows", "CalcTags", "ExpandElseIfChain",
    "ExpandNestedTags", "NestedTagBodies", "ExpandUnclosedOpeners/IF", "ExpandUnclosedOpeners/ROWS",
    "ExpandConditionParagraphs", "ExpandMixedParagraphs", "ExpandStringParagraphs",
    "ExpandValueTestParagraphs", "ExpandDateParagraphs", "ExpandFormatParagraphs",
    "ExpandLiteralParagraphs", "ExpandRequestParagraphs", "ExpandArrayRowParagraphs", "ExpandDebugParagraphs",
    "ExpandDebugParagraphsShown", "ExpandArrayAlgebraParagraphs", "ExpandArrayParagraphs", "ExpandRegexParagraphs",
    "ExpandLoopParagraphs", "ExpandArgumentParagraphs",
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


def cpu_milliseconds(page, size):
    result = subprocess.run([BENCH, f"--benchmark_filter=^{page}/{size}$", "--benchmark_min_time=0.5",
                             "--benchmark_format=json"], check=True, capture_output=True, text=True)
    [run] = json.loads(result.stdout)["benchmarks"]
    return run["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]


def exponents_of(sizes, values):
    return [math.log(values[k + 1] / values[k]) / math.log(sizes[k + 1] / sizes[k]) for k in range(len(sizes) - 1)]


def cpu_growth(pages, rounds):
    print(f"load average {os.getloadavg()[0]:.1f}")
    print("| page | sizes | CPU time per expansion, medians | exponents: median (lowest–highest) |")
    print("|---|---|---|---|")
    sizes = {page: sizes_of(page) for page in pages}
    times = {page: [] for page in pages}
    for round_number in range(rounds):
        for page in pages:
            order = sizes[page] if round_number % 2 == 0 else list(reversed(sizes[page]))
            measured = {size: cpu_milliseconds(page, size) for size in order}
            times[page].append([measured[size] for size in sizes[page]])
    for page in pages:
        per_round = [exponents_of(sizes[page], values) for values in times[page]]
        medians = [statistics.median(values[k] for values in times[page]) for k in range(len(sizes[page]))]
        spans = []
        for k in range(len(sizes[page]) - 1):
            column = [exponents[k] for exponents in per_round]
            spans.append(f"{statistics.median(column):.2f} ({min(column):.2f}–{max(column):.2f})")
        print(f"| `{page}` | {', '.join(map(str, sizes[page]))} | "
              f"{', '.join(f'{value:.3g} ms' for value in medians)} | {', '.join(spans)} |")
    print(f"load average {os.getloadavg()[0]:.1f}")


def main():
    arguments = sys.argv[1:]
    rounds = 0
    if arguments[:1] == ["--cpu"]:
        rounds = int(arguments[1])
        arguments = arguments[2:]
    pattern = re.compile(arguments[0] if arguments else ".")
    pages = [page for page in PAGES if pattern.search(page)]
    if rounds:
        cpu_growth(pages, rounds)
        return
    runs = [(page, size) for page in pages for size in sizes_of(page)]
    with concurrent.futures.ThreadPoolExecutor(int(os.environ.get("VESSA_GROWTH_JOBS", "4"))) as pool:
        counts = dict(zip(runs, pool.map(lambda run: per_expansion(*run), runs)))
    print("| page | sizes | instructions per expansion | exponents |")
    print("|---|---|---|---|")
    for page in pages:
        sizes = [size for (name, size) in runs if name == page]
        values = [counts[(page, size)] for size in sizes]
        exponents = exponents_of(sizes, values)
        print(f"| `{page}` | {', '.join(map(str, sizes))} | "
              f"{', '.join(f'{value / 1e6:.2f} M' for value in values)} | "
              f"{', '.join(f'{exponent:.2f}' for exponent in exponents)} |")


if __name__ == "__main__":
    main()
