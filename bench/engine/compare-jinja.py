#!/usr/bin/env python3
"""Renders the pages of ExpansionBench and FamilyBench with Jinja2 templates compiled beforehand, runs the same pages of the
Release build's engine_bench, and prints the ratio of the times for each page:

- non-repeating: the 1 MB page whose paragraph i reads one of five variables and compares it with i;
- tag-rich: the 1 MB page whose paragraph i reads five variables, one by "@@", and decides an @IF on one of
  them and i and an @IFEQUAL on another;
- report: a row block over 2,000 rows of an array, its cells and conditions on two of them;
- repeated: the 1 MB page of one paragraph repeated, with a row block over 1,000 rows in the middle;
- calc: 8,000 @CALC tags, each computing with one of five variables and its own number (CalcTags/8000);
- conditions, mixed, strings: the 1 MB pages of FamilyBench.cpp, paragraphs of four conditions, of a mix of
  families (a variable, a calculation, a chain, an @IFEQUAL, an @FILTER and an @INCLUDE) and of string tags;
- value-tests, dates, formats, literals, requests, array-rows: the 1 MB pages of the other families of
  FamilyBench.cpp (value tests; dates given as input; a format and a cipher; literal characters, a comment
  and the server's information; the user reference, argument and variable information, data-source
  literals and the rows affected; rows pushed and popped).
- calc-conditions: the 1 MB page of FamilyBench.cpp whose paragraphs calculate with a variable and their
  number and decide two @IFs that compare such calculations;
- assign: the 1 MB page of FamilyBench.cpp whose paragraphs assign their number and a variable's value to two
  local variables and show them (the template sets two variables). Where Jinja2 has no filter for a tag, its template calls the Python library function that
  does the same work.

- array-algebra, arrays, regex, loops, arguments: the 1 MB pages of FamilyBench.cpp whose paragraphs show
  arrays computed from small arrays (@DISTINCT, @UNION, @INTERSECT, @TRANSPOSE, @MAP), an @ARRAY made from
  a value, a @REGEX match's groups and a @TOKENIZE split, a @FOR loop of one to four passes showing its
  counter, and the request's arguments (@ARG, @SEARCHARG, @POSTARG);

- exit: the 1 MB page whose paragraph i shows a variable while level1 (5000) is above i and else ends the page
  with an @EXIT in the chosen branch (the template stops the same with a flag in a namespace);
- debug, debug-shown: the 1 MB page whose paragraphs hold a @DEBUG block, with debug mode off and forced on;
- urls: 100 paragraphs, each fetching a small page from an HTTP server on 127.0.0.1 that this script starts
  in a process of its own for both renderers (VESSA_URL_SERVER tells the engine's benchmark where it is); the
  template fetches with http.client, one connection per fetch in the rendering process, as the engine does.

VESSA_PAGES names some of the pages (separated by commas) to compare only those.

The cores of a shared machine differ in speed and their speed moves, so each round measures both renderers
on one core (the engine's process inherits the pinning), each as the best of its repetitions in CPU time
(which a loaded machine moves less than the time on the clock), the one renderer first in one round and
the other in the next; the rounds go round the cores, and the median ratio with the lowest and highest is
the result. Each engine output is checked against Jinja2's byte for byte. Not part of CI; needs
python3-jinja2 and `scripts/build.sh release`.

    python3 bench/engine/compare-jinja.py
"""
import atexit
import calendar
import codecs
import datetime
import json
import os
import pathlib
import re
import http.client
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

import jinja2

ROOT = pathlib.Path(__file__).resolve().parents[2]
# Another build of the benchmark (an earlier commit's, say) may be named by VESSA_ENGINE_BENCH.
BENCH = pathlib.Path(os.environ.get("VESSA_ENGINE_BENCH", ROOT / "build/release/bench/engine_bench"))
PAGE_BYTES = 1 << 20
ROUNDS = 8
LEVELS = [1000, 5000, 20000, 60000, 100000]


def non_repeating_template():
    """The paragraphs of NonRepeatingPage up to the same size, written for Jinja2."""
    ours, theirs = 0, []
    i = 1
    while ours < PAGE_BYTES:
        level = f"level{i % 5}"
        ours += len(f'<p>Paragraph {i}: <@VAR {level}> for <@VAR name>.\n<@IF "<@VAR {level}> > {i}">'
                    f'More than {i}.<@ELSE>At most {i}.</@IF></p>\n')
        theirs.append(f'<p>Paragraph {i}: {{{{ {level} }}}} for {{{{ name }}}}.\n{{% if {level} > {i} %}}'
                      f'More than {i}.{{% else %}}At most {i}.{{% endif %}}</p>\n')
        i += 1
    return "".join(theirs)


def tag_rich_template():
    """The paragraphs of TagRichPage up to the same size, written for Jinja2."""
    ours, theirs = 0, []
    i = 1
    while ours < PAGE_BYTES:
        first, second = f"level{i % 5}", f"level{(i + 2) % 5}"
        ours += len(f'<p>Paragraph {i}: <@VAR {first}> and <@VAR {second}> for <@VAR name>, <@VAR count> items, '
                    f'@@name.\n<@IF "<@VAR {first}> > {i}">More than {i}.<@ELSE>At most {i}.</@IF> '
                    f'<@IFEQUAL "<@VAR {second}>" 5000>Five thousand.<@ELSE>Not five thousand at {i}.'
                    f'</@IFEQUAL></p>\n')
        theirs.append(f'<p>Paragraph {i}: {{{{ {first} }}}} and {{{{ {second} }}}} for {{{{ name }}}}, '
                      f'{{{{ count }}}} items, {{{{ name }}}}.\n{{% if {first} > {i} %}}More than {i}.'
                      f'{{% else %}}At most {i}.{{% endif %}} {{% if {second} == 5000 %}}Five thousand.'
                      f'{{% else %}}Not five thousand at {i}.{{% endif %}}</p>\n')
        i += 1
    return "".join(theirs)


REPORT = ('<table>{% for id, person, amount, state in rows %}<tr><td>{{ id }}</td><td>{{ person }}</td>'
          '<td>{% if amount > 500 %}high{% else %}low{% endif %}</td>'
          '<td>{% if state == "open" %}open{% else %}closed{% endif %}</td></tr>\n{% endfor %}</table>\n')

# The paragraph of the repeated page in ExpansionBench.cpp, whose byte length sets how many the page holds.
OUR_PARAGRAPH = ('<p>Hello <@VAR name>, you have <@VAR count> items.\n'
                 '<@IF "<@VAR count> > 3">That is many.<@ELSE>That is few.</@IF>\n'
                 '<@IFEQUAL "<@VAR name>" Ann>Welcome back.</@IFEQUAL> @@name</p>\n')
# A conditional block takes the line end after it along; the template writes none there.
PARAGRAPH = ('<p>Hello {{ name }}, you have {{ count }} items.\n'
             '{% if count > 3 %}That is many.{% else %}That is few.{% endif %}'
             '{% if name == "Ann" %}Welcome back.{% endif %} {{ name }}</p>\n')
ROW_BLOCK = ('<table>{% for id, person in rows %}<tr><td>{{ id }}</td><td>{{ person }}</td>'
             '<td>{% if id > 500 %}late{% else %}early{% endif %}</td></tr>\n{% endfor %}</table>\n')


# The row block of the repeated page in ExpansionBench.cpp, whose length counts in the page's size.
OUR_ROW_BLOCK = ('<table><@ROWS ARRAY=pageRows><tr><td><@COL 1></td><td><@COL 2></td>'
                 '<td><@IF "<@COL 1> > 500">late<@ELSE>early</@IF></td></tr>\n</@ROWS></table>\n')


def repeated_template():
    """Paragraphs up to half the page, the row block, paragraphs up to the page's size, as the bench has."""
    before = -(-(PAGE_BYTES // 2) // len(OUR_PARAGRAPH))
    written = before * len(OUR_PARAGRAPH) + len(OUR_ROW_BLOCK)
    after = max(0, -(-(PAGE_BYTES - written) // len(OUR_PARAGRAPH)))
    return PARAGRAPH * before + ROW_BLOCK + PARAGRAPH * after


CALC_TAGS = 8000


def calc_template():
    """The 8,000 lines of CalcTags/8000, each a calculation with one of five variables and its own number."""
    return "".join(f"{{{{ level{i % 5} * 2 + {i} }}}}\n" for i in range(CALC_TAGS))


def paragraphs_template(ours, theirs):
    """Jinja2's paragraphs theirs(i) for as many i as our paragraphs ours(i) take to fill the page."""
    written, paragraphs = 0, []
    i = 1
    while written < PAGE_BYTES:
        written += len(ours(i))
        paragraphs.append(theirs(i))
        i += 1
    return "".join(paragraphs)


def level(i):
    return f"level{i % 5}"


def condition_paragraph(i):
    """ConditionParagraph of FamilyBench.cpp."""
    return (f'<p>Paragraph {i}: <@IF "<@VAR {level(i)}> > {i}">above<@ELSEIF "<@VAR {level(i + 1)}> > {i}">between'
            f'<@ELSE>below</@IF>, <@IF "<@VAR name> = \'Ann\'">Ann<@ELSE>not Ann</@IF>, <@IFEQUAL "<@VAR '
            f'{level(i + 3)}>" 5000>five<@ELSE>not five at {i}</@IFEQUAL>, <@IFEMPTY "<@VAR nothing>">nothing'
            f'<@ELSE>something</@IF>.</p>\n')


def condition_paragraph_jinja(i):
    return (f'<p>Paragraph {i}: {{% if {level(i)} > {i} %}}above{{% elif {level(i + 1)} > {i} %}}between'
            f'{{% else %}}below{{% endif %}}, {{% if name == "Ann" %}}Ann{{% else %}}not Ann{{% endif %}}, '
            f'{{% if {level(i + 3)} == 5000 %}}five{{% else %}}not five at {i}{{% endif %}}, '
            f'{{% if not nothing %}}nothing{{% else %}}something{{% endif %}}.</p>\n')


def mixed_paragraph(i):
    """MixedParagraph of FamilyBench.cpp."""
    return (f'<p>Item {i} for <@VAR name>: <@CALC "<@VAR {level(i)}> * 2 + {i}">; <@IF "<@VAR {level(i)}> > {i}">up'
            f'<@ELSEIF "<@VAR {level(i + 1)}> > {i}">level<@ELSE>down</@IF>; <@IFEQUAL "<@VAR {level(i + 2)}>" 5000>'
            f'five<@ELSE>other</@IFEQUAL>; <@FILTER ARRAY=smallRows EXPR="#1 > {i % 4}" RPREFIX=( RSUFFIX=) '
            f'CSUFFIX=,>; <@INCLUDE FILE=f{i % 10}.inc></p>\n')


def mixed_paragraph_jinja(i):
    return (f'<p>Item {i} for {{{{ name }}}}: {{{{ {level(i)} * 2 + {i} }}}}; {{% if {level(i)} > {i} %}}up'
            f'{{% elif {level(i + 1)} > {i} %}}level{{% else %}}down{{% endif %}}; {{% if {level(i + 2)} == 5000 %}}'
            f'five{{% else %}}other{{% endif %}}; {{% for id, person in small if id > {i % 4} %}}({{{{ id }}}},'
            f'{{{{ person }}}},){{% endfor %}}; {{% include "f{i % 10}.inc" %}}</p>\n')


def string_paragraph(i):
    """StringParagraph of FamilyBench.cpp."""
    return (f'<p>Row {i}: <@UPPER "<@VAR name>"> <@LOWER "<@VAR name>"> <@LENGTH "<@VAR {level(i)}>"> '
            f'<@LEFT "<@VAR {level(i + 1)}>" 2></p>\n')


def string_paragraph_jinja(i):
    return (f'<p>Row {i}: {{{{ name|upper }}}} {{{{ name|lower }}}} {{{{ {level(i)}|string|length }}}} '
            f'{{{{ ({level(i + 1)}|string)[:2] }}}}</p>\n')


def two_digits(value):
    return f"{value:02d}"


# The other families' paragraphs of FamilyBench.cpp. Where Jinja2 has no counterpart of a tag, the template
# calls the Python library function that does the same work (given to the render as a value).
def value_test_paragraph(i):
    return (f'<p>{i}: <@ISNUM "<@VAR {level(i)}>"> <@ISNUM "x{i}"> <@ISDATE 2000-02-{two_digits(i % 31 + 1)}> '
            f'<@ISTIME 10:{two_digits(i % 60)}:00></p>\n')


def value_test_paragraph_jinja(i):
    return (f'<p>{i}: {{{{ isnum({level(i)}) }}}} {{{{ isnum("x{i}") }}}} '
            f'{{{{ isdate("2000-02-{two_digits(i % 31 + 1)}") }}}} {{{{ istime("10:{two_digits(i % 60)}:00") }}}}'
            f'</p>\n')


def date_paragraph(i):
    return (f'<p>{i}: <@SECSTODATE {i * 86400} FORMAT=%Y-%m-%d> <@DATETOSECS 2000-01-{two_digits(i % 28 + 1)}> '
            f'<@DAYS 2000-01-01 {i % 1000} FORMAT=%d.%m.%Y></p>\n')


def date_paragraph_jinja(i):
    return (f'<p>{i}: {{{{ secs_to_date({i * 86400}, "%Y-%m-%d") }}}} '
            f'{{{{ date_to_secs("2000-01-{two_digits(i % 28 + 1)}") }}}} '
            f'{{{{ days("2000-01-01", {i % 1000}, "%d.%m.%Y") }}}}</p>\n')


def format_paragraph(i):
    return f'<p>{i}: <@FORMAT STR="<@VAR name>" FORMAT=case:upper> <@CIPHER encrypt rot13 item{i}></p>\n'


def format_paragraph_jinja(i):
    return f'<p>{i}: {{{{ name|upper }}}} {{{{ rot13("item{i}") }}}}</p>\n'


def literal_paragraph(i):
    return (f'<p>{i}: <@SQ>a<@SQ> <@DQ>b<@DQ> <@BS> <@COMMENT>note {i}</@COMMENT><@VERSION> on <@PLATFORM>'
            f'<@CRLF></p>\n')


def literal_paragraph_jinja(i):
    return f'<p>{i}: \'a\' "b" \\ {{# note {i} #}}{{{{ version }}}} on {{{{ platform }}}}{{{{ crlf }}}}</p>\n'


def request_paragraph(i):
    return (f'<p>{i}: <@USERREFERENCEARGUMENT> <@ARGNAMES CSUFFIX=,> <@VARINFO smallRows rows> <@DSNUM "<@VAR {level(i)}>"> '
            f'<@DSDATE 2000-01-{two_digits(i % 28 + 1)}> <@NUMAFFECTED></p>\n')


def request_paragraph_jinja(i):
    return (f'<p>{i}: _UserReference={{{{ user_reference }}}} {{% for name, kind in arguments %}}{{{{ name }}}},{{{{ kind }}}},{{% endfor %}} '
            f'{{{{ small|length }}}} {{{{ {level(i)} }}}} 2000-01-{two_digits(i % 28 + 1)} {{{{ affected }}}}</p>\n')


def calc_paragraph(i):
    """CalcParagraph of FamilyBench.cpp."""
    return (f'<p>Item {i}: <@CALC "<@VAR {level(i)}> * 2 + {i}"> <@IF "<@VAR {level(i)}> * 2 > {i}">above<@ELSE>below'
            f'</@IF>, <@IF "<@VAR {level(i + 1)}> - {i} >= 3 * {i}">far<@ELSE>near</@IF>; <@CALC "<@VAR '
            f'{level(i + 2)}> - {i} * 3"></p>\n')


def calc_paragraph_jinja(i):
    return (f'<p>Item {i}: {{{{ {level(i)} * 2 + {i} }}}} {{% if {level(i)} * 2 > {i} %}}above{{% else %}}below'
            f'{{% endif %}}, {{% if {level(i + 1)} - {i} >= 3 * {i} %}}far{{% else %}}near{{% endif %}}; '
            f'{{{{ {level(i + 2)} - {i} * 3 }}}}</p>\n')


def assign_paragraph(i):
    """AssignParagraph of FamilyBench.cpp."""
    return (f'<p>{i}: <@ASSIGN item {i} SCOPE=local><@ASSIGN copy "<@VAR {level(i)}>" SCOPE=local><@VAR item> of '
            f'<@VAR copy></p>\n')


def assign_paragraph_jinja(i):
    return f'<p>{i}: {{% set item = {i} %}}{{% set copy = {level(i)} %}}{{{{ item }}}} of {{{{ copy }}}}</p>\n'


def array_row_paragraph(i):
    return f'<p>{i}: <@PUSH stack {i}><@PUSH stack <@VAR {level(i)}>><@POP stack> <@POP stack></p>\n'


def array_row_paragraph_jinja(i):
    return (f'<p>{i}: {{% set _ = stack.append({i}) %}}{{% set _ = stack.append({level(i)}) %}}{{{{ stack.pop() }}}} '
            f'{{{{ stack.pop() }}}}</p>\n')


ROWS_SHOWN = ' RPREFIX=( RSUFFIX=) CSUFFIX=,>'
ROW_CELLS = '({{ id }},{{ person }},)'


def array_algebra_paragraph(i):
    """ArrayAlgebraParagraph of FamilyBench.cpp."""
    return (f'<p>{i}: <@DISTINCT ARRAY=repeatedRows{ROWS_SHOWN} <@UNION smallRows laterRows{ROWS_SHOWN} '
            f'<@INTERSECT smallRows laterRows{ROWS_SHOWN} <@TRANSPOSE ARRAY=smallRows RPREFIX="[" RSUFFIX="]" '
            f'CSUFFIX=,> <@MAP ARRAY=smallRows VALUE="#2 at {i}" CSUFFIX=,></p>\n')


def array_algebra_paragraph_jinja(i):
    return (f'<p>{i}: {{% for id, person in repeated|unique|sort %}}{ROW_CELLS}{{% endfor %}} '
            f'{{% for id, person in (small + later)|unique|sort %}}{ROW_CELLS}{{% endfor %}} '
            f'{{% for id, person in small|select("in", later)|sort %}}{ROW_CELLS}{{% endfor %}} '
            f'{{% for row in transpose(small) %}}[{{% for cell in row %}}{{{{ cell }}}},{{% endfor %}}]'
            f'{{% endfor %}} {{% for id, person in small %}}{{{{ person }}}} at {i},{{% endfor %}}</p>\n')


def array_paragraph(i):
    """ArrayParagraph of FamilyBench.cpp."""
    return f'<p>{i}: <@ARRAY VALUE="{i},a;<@VAR {level(i)}>,b"{ROWS_SHOWN}</p>\n'


def array_paragraph_jinja(i):
    return (f'<p>{i}: {{% for row in ("{i},a;" ~ {level(i)} ~ ",b").split(";") %}}('
            f'{{% for cell in row.split(",") %}}{{{{ cell }}}},{{% endfor %}}){{% endfor %}}</p>\n')


def regex_paragraph(i):
    """RegexParagraph of FamilyBench.cpp."""
    return (f'<p>{i}: <@REGEX EXPR="([a-z]+)-([0-9]+)" STR="item-{i}" TYPE=E CSUFFIX=,> '
            f'<@TOKENIZE VALUE="a {i},b,<@VAR {level(i)}>" CHARS=, CSUFFIX=;></p>\n')


def regex_paragraph_jinja(i):
    return (f'<p>{i}: {{% for text, at, length in regex("([a-z]+)-([0-9]+)", "item-{i}") %}}{{{{ text }}}},'
            f'{{{{ at }}}},{{{{ length }}}},{{% endfor %}} {{% for token in ("a {i},b," ~ {level(i)}).split(",") %}}'
            f'{{{{ token }}}};{{% endfor %}}</p>\n')


def loop_paragraph(i):
    """LoopParagraph of FamilyBench.cpp."""
    return f'<p>{i}: <@FOR START=1 STOP={i % 4 + 1}><@CURROW>:<@VAR {level(i)}>,</@FOR></p>\n'


def loop_paragraph_jinja(i):
    return f'<p>{i}: {{% for k in range(1, {i % 4 + 2}) %}}{{{{ k }}}}:{{{{ {level(i)} }}}},{{% endfor %}}</p>\n'


def argument_paragraph(i):
    """ArgumentParagraph of FamilyBench.cpp."""
    return f'<p>{i}: <@ARG who>, <@SEARCHARG who>, <@POSTARG who>, <@ARG what{i % 7}>.</p>\n'


def argument_paragraph_jinja(i):
    return (f'<p>{i}: {{{{ search.who }}}}, {{{{ search.who }}}}, {{{{ post.get("who", "") }}}}, '
            f'{{{{ search.get("what{i % 7}", "") }}}}.</p>\n')


def exit_paragraph(i):
    return f'<p>{i}: <@IF "<@VAR level1> > {i}">kept <@VAR {level(i)}><@ELSE>stopped<@EXIT></@IF></p>\n'


def exit_paragraph_jinja(i):
    return (f'{{% if not state.running %}}{{% elif level1 > {i} %}}<p>{i}: kept {{{{ {level(i)} }}}}</p>\n'
            f'{{% else %}}<p>{i}: stopped{{% set state.running = false %}}{{% endif %}}')


def debug_paragraph(i):
    return f'<p>{i}: <@VAR {level(i)}><@DEBUG> [debug {i}: <@VAR name>, <@VAR {level(i + 1)}>]</@DEBUG></p>\n'


def debug_paragraph_jinja(i):
    return (f'<p>{i}: {{{{ {level(i)} }}}}{{% if debug %}} [debug {i}: {{{{ name }}}}, {{{{ {level(i + 1)} }}}}]'
            f'{{% endif %}}</p>\n')


URL_FETCHES = 100


def url_template():
    return "".join(f"<p>{i}: {{{{ fetch('/p{i}') }}}}</p>\n" for i in range(1, URL_FETCHES + 1))


def serve_pages(listener):
    """Answers every GET with "Fetched " and its path, one connection at a time, as the benchmark's own server."""
    while True:
        connection, _ = listener.accept()
        with connection:
            request = b""
            while b"\r\n\r\n" not in request:
                received = connection.recv(512)
                if not received:
                    break
                request += received
            path = request.split(b" ")[1] if request.count(b" ") >= 2 else b""
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nFetched " + path)


def fetch(path):
    """The page at path on the URL page's server, fetched with the standard library's HTTP client."""
    host, port = os.environ["VESSA_URL_SERVER"].split(":")
    connection = http.client.HTTPConnection(host, int(port))
    connection.request("GET", path)
    body = connection.getresponse().read().decode("latin-1")
    connection.close()
    return body


INCLUDES = {f"f{k}.inc": (lambda k=k: f"Included file {k}.\n") for k in range(10)}

# Compiled templates are kept in a folder (VESSA_JINJA_CACHE, or a fresh one), so that a run under callgrind
# loads them instead of compiling a megabyte of template.
SOURCES = {"non-repeating": non_repeating_template, "tag-rich": tag_rich_template, "report": lambda: REPORT,
           "repeated": repeated_template, "calc": calc_template,
           "conditions": lambda: paragraphs_template(condition_paragraph, condition_paragraph_jinja),
           "mixed": lambda: paragraphs_template(mixed_paragraph, mixed_paragraph_jinja),
           "strings": lambda: paragraphs_template(string_paragraph, string_paragraph_jinja),
           "value-tests": lambda: paragraphs_template(value_test_paragraph, value_test_paragraph_jinja),
           "dates": lambda: paragraphs_template(date_paragraph, date_paragraph_jinja),
           "formats": lambda: paragraphs_template(format_paragraph, format_paragraph_jinja),
           "literals": lambda: paragraphs_template(literal_paragraph, literal_paragraph_jinja),
           "requests": lambda: paragraphs_template(request_paragraph, request_paragraph_jinja),
           "array-rows": lambda: paragraphs_template(array_row_paragraph, array_row_paragraph_jinja),
           "calc-conditions": lambda: paragraphs_template(calc_paragraph, calc_paragraph_jinja),
           "assign": lambda: paragraphs_template(assign_paragraph, assign_paragraph_jinja),
           "array-algebra": lambda: paragraphs_template(array_algebra_paragraph, array_algebra_paragraph_jinja),
           "arrays": lambda: paragraphs_template(array_paragraph, array_paragraph_jinja),
           "regex": lambda: paragraphs_template(regex_paragraph, regex_paragraph_jinja),
           "loops": lambda: paragraphs_template(loop_paragraph, loop_paragraph_jinja),
           "arguments": lambda: paragraphs_template(argument_paragraph, argument_paragraph_jinja),
           "exit": lambda: ("{% set state = namespace(running=true) %}" +
                            paragraphs_template(exit_paragraph, exit_paragraph_jinja)),
           "debug": lambda: paragraphs_template(debug_paragraph, debug_paragraph_jinja),
           "debug-shown": lambda: paragraphs_template(debug_paragraph, debug_paragraph_jinja),
           "urls": url_template, **INCLUDES}
if not os.environ.get("VESSA_JINJA_CACHE"):
    os.environ["VESSA_JINJA_CACHE"] = tempfile.mkdtemp(prefix="vessa-jinja-")
    atexit.register(shutil.rmtree, os.environ["VESSA_JINJA_CACHE"], True)
CACHE = os.environ["VESSA_JINJA_CACHE"]
environment = jinja2.Environment(keep_trailing_newline=True,
                                 loader=jinja2.FunctionLoader(lambda page: SOURCES[page]()),
                                 bytecode_cache=jinja2.FileSystemBytecodeCache(CACHE))
levels = {f"level{i}": level for i, level in enumerate(LEVELS)}
report_rows = [(row, f"person {row}", row * 7 % 1000, "open" if row % 3 == 0 else "done")
               for row in range(1, 2001)]
def regex_rows(pattern, text):
    """The groups of the first match of pattern in text, then the whole match: text, position from 1, length."""
    match = re.search(pattern, text)
    order = list(range(1, len(match.groups()) + 1)) + [0]
    return [(match.group(k), match.start(k) + 1, match.end(k) - match.start(k)) for k in order]


def is_number(value):
    """1 when the text is a number (digits with an optional sign and decimal point), else 0."""
    return 1 if re.fullmatch(r"[-+]?(\d+\.?\d*|\.\d+)", str(value)) else 0


def is_date(text):
    try:
        datetime.datetime.strptime(text, "%Y-%m-%d")
        return 1
    except ValueError:
        return 0


def is_time(text):
    try:
        datetime.datetime.strptime(text, "%H:%M:%S")
        return 1
    except ValueError:
        return 0


def seconds_to_date(seconds, form):
    return time.strftime(form, time.gmtime(seconds))


def date_to_seconds(text):
    return calendar.timegm(time.strptime(text, "%Y-%m-%d"))


def days_after(text, days, form):
    return (datetime.datetime.strptime(text, "%Y-%m-%d") + datetime.timedelta(days=days)).strftime(form)


# page: (benchmark, values)
PAGES = {
    "non-repeating": ("ExpandNonRepeatingPage/1", dict(levels, name="Ann")),
    "tag-rich": ("ExpandTagRichPage/1", dict(levels, name="Ann", count=5)),
    "report": ("ExpandReportPage/2000", {"rows": report_rows}),
    "repeated": ("ExpandPage/1",
                 {"name": "Ann", "count": 5, "rows": [(row, f"person {row}") for row in range(1, 1001)]}),
    "calc": (f"CalcTags/{CALC_TAGS}", levels),
    "conditions": ("ExpandConditionParagraphs/1", dict(levels, name="Ann", nothing="")),
    "mixed": ("ExpandMixedParagraphs/1",
              dict(levels, name="Ann", small=[(row, f"person {row}") for row in range(1, 5)])),
    "strings": ("ExpandStringParagraphs/1", dict(levels, name="Ann")),
    "value-tests": ("ExpandValueTestParagraphs/1", dict(levels, isnum=is_number, isdate=is_date, istime=is_time)),
    "dates": ("ExpandDateParagraphs/1", {"secs_to_date": seconds_to_date, "date_to_secs": date_to_seconds,
                                         "days": days_after}),
    "formats": ("ExpandFormatParagraphs/1", {"name": "Ann", "rot13": lambda text: codecs.encode(text, "rot13")}),
    "literals": ("ExpandLiteralParagraphs/1", {"version": "3.0", "platform": "Linux", "crlf": "\n"}),
    "requests": ("ExpandRequestParagraphs/1",
                 dict(levels, user_reference="", arguments=[("who", "search")], small=[(row, f"person {row}") for row in range(1, 5)],
                      affected=-1)),
    # Each paragraph takes back the rows it pushes: the list is empty again after a render.
    "array-rows": ("ExpandArrayRowParagraphs/1", dict(levels, stack=[])),
    "calc-conditions": ("ExpandCalcParagraphs/1", levels),
    "assign": ("ExpandAssignParagraphs/1", levels),
    "array-algebra": ("ExpandArrayAlgebraParagraphs/1",
                      {"small": [(row, f"person {row}") for row in range(1, 5)],
                       "later": [(row, f"person {row}") for row in range(3, 7)],
                       "repeated": [(row, f"person {row}") for row in (2, 1, 2, 3)],
                       "transpose": lambda rows: list(zip(*rows))}),
    "arrays": ("ExpandArrayParagraphs/1", levels),
    "regex": ("ExpandRegexParagraphs/1", dict(levels, regex=regex_rows)),
    "loops": ("ExpandLoopParagraphs/1", levels),
    "arguments": ("ExpandArgumentParagraphs/1", {"search": {"who": "visitor"}, "post": {}}),
    "exit": ("ExpandExitParagraphs/1", levels),
    "debug": ("ExpandDebugParagraphs/1", dict(levels, name="Ann", debug=False)),
    "debug-shown": ("ExpandDebugParagraphsShown/1", dict(levels, name="Ann", debug=True)),
    "urls": (f"ExpandUrlParagraphs/{URL_FETCHES}", {"fetch": fetch}),
}
# VESSA_PAGES names the pages to compare (all by default), separated by commas.
if os.environ.get("VESSA_PAGES"):
    PAGES = {page: PAGES[page] for page in os.environ["VESSA_PAGES"].split(",")}


# The URL page's server, in a process of its own, for both renderers and the runs under callgrind.
if "urls" in PAGES and not os.environ.get("VESSA_URL_SERVER"):
    page_server = socket.create_server(("127.0.0.1", 0), backlog=64)
    os.environ["VESSA_URL_SERVER"] = f"127.0.0.1:{page_server.getsockname()[1]}"
    server_process = os.fork()
    if server_process == 0:
        serve_pages(page_server)
    page_server.close()
    atexit.register(os.kill, server_process, 9)


def callgrind_instructions(command):
    """The instructions callgrind counts in a run of command."""
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={folder}/out", *command],
                                check=True, capture_output=True, text=True)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


# Renders counted per page beyond the run of one: two, or more where a render is small beside the setting up
# that both runs hold. The URL page's render is about 2 M instructions beside the benchmark's 580 M of
# setting up, whose count moves by some 20,000 from one run to the next: two renders gave figures up to 1 %
# apart, ten give them within 0.1 %.
COUNTED_RENDERS = {"urls": 10}


def instructions_per_render(command_of_runs, renders):
    """Instructions of one render or expansion: a run of renders + 1 less a run of one (which holds the
    setting up and, for the engine, the parse of the page), divided by renders."""
    return (callgrind_instructions(command_of_runs(renders + 1)) - callgrind_instructions(command_of_runs(1))) / renders


def compare_instructions():
    """Each page's instructions per render under callgrind, the engine's and Jinja2's, the one renderer first
    for one page and the other for the next."""
    for number, (page, (benchmark, _)) in enumerate(PAGES.items()):
        environment.get_template(page)  # compiled once into the cache
        engine = lambda runs: [str(BENCH), f"--benchmark_filter=^{benchmark}$", "--benchmark_min_time=0.000001",
                               f"--benchmark_repetitions={runs}"]
        jinja = lambda runs: ["python3", __file__, "--render", page, str(runs)]
        counted = {}
        for name in (["jinja", "engine"] if number % 2 else ["engine", "jinja"]):
            counted[name] = instructions_per_render(engine if name == "engine" else jinja,
                                                    COUNTED_RENDERS.get(page, 2))
        print(f"{page}: engine {counted['engine'] / 1e6:.1f} M instructions, Jinja2 (compiled) "
              f"{counted['jinja'] / 1e6:.1f} M: {counted['engine'] / counted['jinja']:.2f}x", flush=True)


def jinja_milliseconds(page, values):
    template = environment.get_template(page)
    render = lambda: template.render(**values)
    render()
    runs = 10
    return min(timeit.repeat(render, timer=time.process_time, number=runs, repeat=3)) / runs * 1000


def engine_runs(folder):
    """Best time in ms of each benchmark of PAGES; the outputs are written into folder."""
    names = "|".join(benchmark for benchmark, _ in PAGES.values())
    output = subprocess.run([str(BENCH), f"--benchmark_filter=^({names})$", "--benchmark_format=json",
                             "--benchmark_repetitions=3"],
                            check=True, capture_output=True, text=True,
                            env=dict(os.environ, VESSA_BENCH_OUTPUT=folder)).stdout
    best = {}
    for run in json.loads(output)["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        milliseconds = run["cpu_time"] if run["time_unit"] == "ms" else run["cpu_time"] / 1e6
        name = run["run_name"]
        best[name] = min(best.get(name, milliseconds), milliseconds)
    return best


def compare_times():
    expected = {}
    for page, (benchmark, values) in PAGES.items():
        expected[page] = environment.get_template(page).render(**values).encode()
        print(f"{page}: Jinja2 output {len(expected[page]) / 1024:.1f} KB")
    cores = sorted(os.sched_getaffinity(0))
    ratios = {page: [] for page in PAGES}
    with tempfile.TemporaryDirectory() as folder:
        for round_number in range(ROUNDS):
            core = cores[round_number % len(cores)]
            os.sched_setaffinity(0, {core})
            jinja_first = round_number % 2 == 1
            if jinja_first:
                jinja = {page: jinja_milliseconds(page, values) for page, (_, values) in PAGES.items()}
            engine = engine_runs(folder)
            if not jinja_first:
                jinja = {page: jinja_milliseconds(page, values) for page, (_, values) in PAGES.items()}
            for page, (benchmark, values) in PAGES.items():
                written = (pathlib.Path(folder) / benchmark.replace("/", "_")).read_bytes()
                if written != expected[page]:
                    at = next((i for i, (a, b) in enumerate(zip(written, expected[page])) if a != b),
                              min(len(written), len(expected[page])))
                    raise SystemExit(f"{page}: the engine's output differs from Jinja2's at byte {at}: "
                                     f"{written[at:at + 60]!r} against {expected[page][at:at + 60]!r}")
                milliseconds = engine[benchmark]
                ratios[page].append(milliseconds / jinja[page])
                print(f"core {core} {page}: Jinja2 (compiled) {jinja[page]:.2f} ms, engine {milliseconds:.2f} ms: "
                      f"{milliseconds / jinja[page]:.2f}x")
    for page, values in ratios.items():
        print(f"{page}: median {statistics.median(values):.2f}x (from {min(values):.2f}x to {max(values):.2f}x) "
              f"over {ROUNDS} rounds")


if len(sys.argv) > 1 and sys.argv[1] == "--render":
    page, runs = sys.argv[2], int(sys.argv[3])
    template = environment.get_template(page)
    for _ in range(runs):
        template.render(**PAGES[page][1])
elif len(sys.argv) > 1 and sys.argv[1] == "--instructions":
    compare_instructions()
else:
    compare_times()
