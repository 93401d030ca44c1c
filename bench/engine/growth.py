#!/usr/bin/env python3
"""Growth exponents of the engine's page benchmarks by instruction count.

Counts each page's instructions per expansion under callgrind (a run of three less a run of one, halved:
the run of one holds the setting up and the page's parse) at each of its sizes, and prints the exponent
log(i2 / i1) / log(n2 / n1) between neighbouring sizes. Instructions do not move with the machine's load, so
the exponents say how the work grows, not how busy the machine was.

    python3 bench/engine/growth.py [FILTER]       # FILTER: a regular expression over the benchmark names
    python3 bench/engine/growth.py --cpu ROUNDS [--first] [FILTER]

VESSA_ENGINE_BENCH names another build of engine_bench; VESSA_GROWTH_JOBS the runs at once (default 4).

With --cpu the exponents are taken from CPU time per expansion instead, one run at a time. Each run measures
one size in steady state: a warm-up of at least one expansion first (the one that parses the page and keeps
its form, and faults in the memory the expansions reuse), then REPETITIONS repetitions of several expansions
each, whose median is the size's time. Each round runs every size of every page once (the sizes in the
reverse order every other round, so that no size always follows another), and the exponents of each round
are computed from that round's times, so that a change of the machine's load between rounds moves the
rounds' exponents, not one size against another. It prints the median exponent of the rounds with the
lowest and highest, and the spread of the repetitions (the highest over the lowest, the worst of the runs).

With --first it prints beside them the CPU time of the first expansion of each size, measured alone in a
process of its own (the page parsed and its form kept, then expanded), and its exponents: a growth of the
parse that the steady-state figure leaves out.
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


# Seconds of warm-up and of each repetition, and the repetitions of a steady-state run.
WARM_UP_SECONDS = 0.3
REPETITION_SECONDS = 0.3
REPETITIONS = 5


def cpu_times(page, size, arguments):
    """CPU milliseconds per expansion of each repetition of one run."""
    result = subprocess.run([BENCH, f"--benchmark_filter=^{page}/{size}$", "--benchmark_format=json",
                             *arguments], check=True, capture_output=True, text=True)
    runs = [run for run in json.loads(result.stdout)["benchmarks"] if run.get("run_type") == "iteration"]
    return [run["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]] for run in runs]


def steady_milliseconds(page, size):
    """The median CPU time per expansion after the warm-up, and the repetitions' spread (highest / lowest)."""
    times = cpu_times(page, size, [f"--benchmark_min_warmup_time={WARM_UP_SECONDS}",
                                   f"--benchmark_min_time={REPETITION_SECONDS}",
                                   f"--benchmark_repetitions={REPETITIONS}"])
    return statistics.median(times), max(times) / min(times)


def first_milliseconds(page, size):
    """The CPU time of a fresh process's first expansion of the page: its parse and one expansion."""
    [time] = cpu_times(page, size, ["--benchmark_min_warmup_time=0", "--benchmark_min_time=0.000001"])
    return time


def exponents_of(sizes, values):
    return [math.log(values[k + 1] / values[k]) / math.log(sizes[k + 1] / sizes[k]) for k in range(len(sizes) - 1)]


def spans_of(sizes, rounds):
    """The median exponent of each step over the rounds, with the lowest and highest."""
    per_round = [exponents_of(sizes, values) for values in rounds]
    spans = []
    for k in range(len(sizes) - 1):
        column = [exponents[k] for exponents in per_round]
        spans.append(f"{statistics.median(column):.2f} ({min(column):.2f}–{max(column):.2f})")
    return ", ".join(spans)


def medians_of(sizes, rounds):
    return ", ".join(f"{statistics.median(values[k] for values in rounds):.3g} ms" for k in range(len(sizes)))


def cpu_growth(pages, rounds, first):
    print(f"load average {os.getloadavg()[0]:.1f}")
    header = "| page | sizes | CPU time per expansion, medians | exponents: median (lowest–highest) | spread |"
    rule = "|---|---|---|---|---|"
    if first:
        header += " first expansion, medians | its exponents |"
        rule += "---|---|"
    print(header)
    print(rule)
    sizes = {page: sizes_of(page) for page in pages}
    times = {page: [] for page in pages}
    firsts = {page: [] for page in pages}
    spreads = {page: 1.0 for page in pages}
    for round_number in range(rounds):
        for page in pages:
            order = sizes[page] if round_number % 2 == 0 else list(reversed(sizes[page]))
            measured = {size: steady_milliseconds(page, size) for size in order}
            times[page].append([measured[size][0] for size in sizes[page]])
            spreads[page] = max([spreads[page]] + [measured[size][1] for size in order])
            if first:
                measured = {size: first_milliseconds(page, size) for size in order}
                firsts[page].append([measured[size] for size in sizes[page]])
    for page in pages:
        line = (f"| `{page}` | {', '.join(map(str, sizes[page]))} | {medians_of(sizes[page], times[page])} | "
                f"{spans_of(sizes[page], times[page])} | {spreads[page]:.2f} |")
        if first:
            line += f" {medians_of(sizes[page], firsts[page])} | {spans_of(sizes[page], firsts[page])} |"
        print(line)
    print(f"load average {os.getloadavg()[0]:.1f}")


def main():
    arguments = sys.argv[1:]
    rounds = 0
    if arguments[:1] == ["--cpu"]:
        rounds = int(arguments[1])
        arguments = arguments[2:]
    first = arguments[:1] == ["--first"]
    if first:
        arguments = arguments[1:]
    pattern = re.compile(arguments[0] if arguments else ".")
    pages = [page for page in PAGES if pattern.search(page)]
    if rounds:
        cpu_growth(pages, rounds, first)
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
