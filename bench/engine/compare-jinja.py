#!/usr/bin/env python3
"""Renders the 1 MB page of ExpansionBench (paragraphs of variables and conditions, a row block over 1,000
rows) with a Jinja2 template compiled beforehand, runs ExpandPage/1 of the Release build's engine_bench,
and prints both times and their ratio. Not part of CI; needs python3-jinja2 and `scripts/build.sh release`.

    python3 bench/engine/compare-jinja.py
"""
import json
import pathlib
import subprocess
import timeit

import jinja2

ROOT = pathlib.Path(__file__).resolve().parents[2]
BENCH = ROOT / "build/release/bench/engine_bench"
PAGE_BYTES = 1 << 20
ROWS = 1000

# The paragraph of ExpansionBench.cpp, whose byte length sets how many the page holds.
OUR_PARAGRAPH = ('<p>Hello <@VAR name>, you have <@VAR count> items.\n'
                 '<@IF "<@VAR count> > 3">That is many.<@ELSE>That is few.</@IF>\n'
                 '<@IFEQUAL "<@VAR name>" Ann>Welcome back.</@IFEQUAL> @@name</p>\n')
PARAGRAPH = ('<p>Hello {{ name }}, you have {{ count }} items.\n'
             '{% if count > 3 %}That is many.{% else %}That is few.{% endif %}\n'
             '{% if name == "Ann" %}Welcome back.{% endif %} {{ name }}</p>\n')
ROW_BLOCK = ('<table>{% for id, person in rows %}<tr><td>{{ id }}</td><td>{{ person }}</td>'
             '<td>{% if id > 500 %}late{% else %}early{% endif %}</td></tr>\n{% endfor %}</table>\n')


def jinja_milliseconds():
    half = -(-(PAGE_BYTES // 2) // len(OUR_PARAGRAPH))
    template = jinja2.Environment().from_string(PARAGRAPH * half + ROW_BLOCK + PARAGRAPH * half)
    rows = [(row, f"person {row}") for row in range(1, ROWS + 1)]
    render = lambda: template.render(name="Ann", count=5, rows=rows)
    render()
    runs = 20
    return min(timeit.repeat(render, number=runs, repeat=3)) / runs * 1000


def engine_milliseconds():
    output = subprocess.run([str(BENCH), "--benchmark_filter=^ExpandPage/1$", "--benchmark_format=json"],
                            check=True, capture_output=True, text=True).stdout
    run = json.loads(output)["benchmarks"][0]
    return run["real_time"] if run["time_unit"] == "ms" else run["real_time"] / 1e6


jinja = jinja_milliseconds()
engine = engine_milliseconds()
print(f"Jinja2 (compiled) {jinja:.1f} ms, engine {engine:.1f} ms: {engine / jinja:.2f}x")
