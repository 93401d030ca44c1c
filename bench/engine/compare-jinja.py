#!/usr/bin/env python3
"""Renders the 1 MB page of ExpansionBench (paragraphs of variables and conditions, a row block over 1,000
rows) with a Jinja2 template compiled beforehand, runs ExpandPage/1 of the Release build's engine_bench,
and prints both times and their ratio. The cores of a shared machine differ in speed and their speed moves,
so each round measures both on one core (the engine's process inherits the pinning), each as the best of
its repetitions; the rounds go round the cores and the median ratio is the result. Not part of CI; needs python3-jinja2 and `scripts/build.sh release`.

    python3 bench/engine/compare-jinja.py
"""
import json
import os
import pathlib
import statistics
import subprocess
import timeit

import jinja2

ROOT = pathlib.Path(__file__).resolve().parents[2]
BENCH = ROOT / "build/release/bench/engine_bench"
PAGE_BYTES = 1 << 20
ROWS = 1000
ROUNDS = 8

# The paragraph of ExpansionBench.cpp, whose byte length sets how many the page holds.
OUR_PARAGRAPH = ('<p>Hello <@VAR name>, you have <@VAR count> items.\n'
                 '<@IF "<@VAR count> > 3">That is many.<@ELSE>That is few.</@IF>\n'
                 '<@IFEQUAL "<@VAR name>" Ann>Welcome back.</@IFEQUAL> @@name</p>\n')
PARAGRAPH = ('<p>Hello {{ name }}, you have {{ count }} items.\n'
             '{% if count > 3 %}That is many.{% else %}That is few.{% endif %}\n'
             '{% if name == "Ann" %}Welcome back.{% endif %} {{ name }}</p>\n')
ROW_BLOCK = ('<table>{% for id, person in rows %}<tr><td>{{ id }}</td><td>{{ person }}</td>'
             '<td>{% if id > 500 %}late{% else %}early{% endif %}</td></tr>\n{% endfor %}</table>\n')


def jinja_milliseconds(template, rows):
    render = lambda: template.render(name="Ann", count=5, rows=rows)
    render()
    runs = 20
    return min(timeit.repeat(render, number=runs, repeat=3)) / runs * 1000


def engine_milliseconds():
    output = subprocess.run([str(BENCH), "--benchmark_filter=^ExpandPage/1$", "--benchmark_format=json",
                             "--benchmark_repetitions=3"],
                            check=True, capture_output=True, text=True).stdout
    runs = [run for run in json.loads(output)["benchmarks"] if run.get("run_type") == "iteration"]
    return min(run["real_time"] if run["time_unit"] == "ms" else run["real_time"] / 1e6 for run in runs)


half = -(-(PAGE_BYTES // 2) // len(OUR_PARAGRAPH))
template = jinja2.Environment().from_string(PARAGRAPH * half + ROW_BLOCK + PARAGRAPH * half)
rows = [(row, f"person {row}") for row in range(1, ROWS + 1)]
cores = sorted(os.sched_getaffinity(0))
ratios = []
for round_number in range(ROUNDS):
    core = cores[round_number % len(cores)]
    os.sched_setaffinity(0, {core})
    jinja = jinja_milliseconds(template, rows)
    engine = engine_milliseconds()
    ratios.append(engine / jinja)
    print(f"core {core}: Jinja2 (compiled) {jinja:.1f} ms, engine {engine:.1f} ms: {engine / jinja:.2f}x")
print(f"median {statistics.median(ratios):.2f}x over {ROUNDS} rounds")
