#!/usr/bin/env python3
"""Start-up time of the editor's main window beside a bare Qt main window, under Xvfb.

Each run starts a program, waits (as an X client watching the root window) for the first top-level
window of at least 1000x700 to map, and takes the time from the start of the program to that map; then it
watches the program's CPU time (every thread's) until it stops moving and takes the time from the start to
the last move: the time until the program is idle, work it does after the map included. The runs are
interleaved: a bare Qt window, the editor on a first start (an empty home: no settings, no data source)
and the editor on a later start (a home it has started in before). Every other top-level window mapped
before the main one is reported as a stray window.

    python3 bench/startup/startup_bench.py [BUILD_DIR] [RUNS] [OTHER_BUILD_DIR...]

BUILD_DIR defaults to build/release. Other build folders (a copy of an earlier build, say) are measured in
the same interleaved runs, so that a change is compared under the same load.
"""
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MAIN_SIZE = (1000, 700)
# The editor's main window takes three quarters of the screen, 1080x720 on this one (its bars need 1053
# pixels across; on a narrower screen it would take the whole screen), and so does the bare window.
SCREEN = "1440x960x24"
# The program is idle once its CPU time has not moved for this long; it is read this often.
QUIET_SECONDS = 0.3
POLL_SECONDS = 0.002
MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
TIMEOUT_SECONDS = 30

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("rest", ctypes.c_char * 200)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
# A window destroyed before it is asked about is no error for the probe.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
x11.XSetErrorHandler(ERROR_HANDLER)


def window_name(display, window):
    name = ctypes.c_char_p()
    if not x11.XFetchName(display, window, ctypes.byref(name)) or not name.value:
        return ""
    text = name.value.decode(errors="replace")
    x11.XFree(name)
    return text


def open_display(display_name):
    """The display, once its server takes connections."""
    deadline = time.monotonic() + TIMEOUT_SECONDS
    while True:
        display = x11.XOpenDisplay(display_name.encode())
        if display:
            return display
        if time.monotonic() > deadline:
            sys.exit(f"cannot open display {display_name}")
        time.sleep(0.05)


def cpu_nanoseconds(pid):
    """The CPU time of every thread of the process so far (the first field of each thread's schedstat)."""
    total = 0
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    for thread in threads:
        try:
            with open(f"/proc/{pid}/task/{thread}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return total


def time_until_idle(process, start):
    """Seconds from start to the last move of the process's CPU time before it stayed still for
    QUIET_SECONDS."""
    last_cpu = cpu_nanoseconds(process.pid)
    last_move = time.monotonic()
    while time.monotonic() - last_move < QUIET_SECONDS:
        if time.monotonic() - start > TIMEOUT_SECONDS:
            sys.exit(f"{process.args[0]} never became idle")
        time.sleep(POLL_SECONDS)
        cpu = cpu_nanoseconds(process.pid)
        if cpu != last_cpu:
            last_cpu, last_move = cpu, time.monotonic()
    return last_move - start


def time_to_main_window(display_name, command, environment):
    """Milliseconds from the start of the command to the map of its first window of at least 1000x700 and to
    the moment it became idle, and the (name, width, height) of every other top-level window mapped before the
    map."""
    display = open_display(display_name)
    x11.XSelectInput(display, x11.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    x11.XSync(display, 0)
    strays = []
    start = time.monotonic()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    event = (ctypes.c_long * 24)()
    elapsed = idle = None
    try:
        while elapsed is None:
            if time.monotonic() - start > TIMEOUT_SECONDS:
                sys.exit(f"no window of at least {MAIN_SIZE[0]}x{MAIN_SIZE[1]} from {command[0]}")
            if not x11.XPending(display):
                select.select([x11.XConnectionNumber(display)], [], [], 0.1)
                continue
            x11.XNextEvent(display, event)
            mapped = ctypes.cast(event, ctypes.POINTER(MapEvent)).contents
            if mapped.type != MAP_NOTIFY:
                continue
            attributes = WindowAttributes()
            x11.XGetWindowAttributes(display, mapped.window, ctypes.byref(attributes))
            size = (attributes.width, attributes.height)
            if size[0] >= MAIN_SIZE[0] and size[1] >= MAIN_SIZE[1]:
                elapsed = (time.monotonic() - start) * 1000
            else:
                strays.append((window_name(display, mapped.window), *size))
        idle = time_until_idle(process, start) * 1000
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        x11.XCloseDisplay(display)
    return elapsed, idle, strays


def start_xvfb():
    read_end, write_end = os.pipe()
    # A private server without access control: a cookie of the caller's own display (XAUTHORITY) is
    # never offered to it.
    os.environ.pop("XAUTHORITY", None)
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten",
                               "tcp", "-ac"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as reader:
        number = reader.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    return server, ":" + number


def home_environment(display_name, home):
    environment = dict(os.environ, DISPLAY=display_name, HOME=home, QT_QPA_PLATFORM="xcb",
                       XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                       XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
    for name in ("VESSA_REGISTRY", "VESSA_CONFIG_DIR"):
        environment.pop(name, None)
    # The ODBC manager finds the user's data sources through the password database, not HOME: without this a
    # first start would write its sample data source into the real user's file.
    environment["ODBCINI"] = os.path.join(home, ".odbc.ini")
    os.makedirs(environment["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return environment


def measure(display_name, scratch, builds, runs):
    """Per build folder: the times of each kind of start and the stray windows, from interleaved runs."""
    results = {}
    for index, build in enumerate(builds):
        results[build] = {"times": {"bare": [], "first": [], "later": []},
                          "idle": {"bare": [], "first": [], "later": []}, "strays": set(),
                          "editor": [os.path.join(build, "app", "vessa-editor")],
                          "bare": [os.path.join(build, "bench", "bare_qt_window")],
                          "home": os.path.join(scratch, f"build{index}")}
        later_home = os.path.join(results[build]["home"], "later")
        time_to_main_window(display_name, results[build]["editor"], home_environment(display_name, later_home))
    for run in range(runs):
        # Every other run takes the folders in the reverse order, so neither always follows the other.
        order = list(results.items())
        if run % 2:
            order.reverse()
        for build, result in order:
            first_home = os.path.join(result["home"], f"first{run}")
            for kind, command, home in (("bare", result["bare"], os.path.join(result["home"], "bare")),
                                        ("first", result["editor"], first_home),
                                        ("later", result["editor"], os.path.join(result["home"], "later"))):
                elapsed, idle, mapped = time_to_main_window(display_name, command,
                                                            home_environment(display_name, home))
                result["times"][kind].append(elapsed)
                result["idle"][kind].append(idle)
                result["strays"].update((kind, *window) for window in mapped)
            shutil.rmtree(first_home, ignore_errors=True)
    return results


# Ratios to the bare window each kind of start must stay within: until the map, and until idle.
TARGETS = {"map": {"first": 1.8, "later": 1.5}, "idle": {"first": 3.0, "later": 1.6}}


def report(build, result, runs, bare_medians):
    """The medians and spreads of one build folder; the ratios are taken against the bare window's medians
    over every folder measured (the same program), which are steadier than each folder's own."""
    print(f"{build}:")
    for measure_name, times in (("map", result["times"]), ("idle", result["idle"])):
        medians = {kind: statistics.median(values) for kind, values in times.items()}
        for kind, values in times.items():
            print(f"{measure_name:4} {kind:6} median {medians[kind]:7.1f} ms  "
                  f"(min {min(values):.1f}, max {max(values):.1f}, {runs} runs)")
        bare = bare_medians[measure_name]
        for kind in ("first", "later"):
            target = TARGETS[measure_name][kind]
            # Each run against the bare window started just before it: how many single runs meet the target.
            met = sum(start <= target * paired for start, paired in zip(times[kind], times["bare"]))
            print(f"{measure_name:4} {kind} start / bare window: {medians[kind] / bare:.2f}x  "
                  f"(target <= {target}x; met in {met} of {runs} runs against the bare window of the same run)")
    for kind, name, width, height in sorted(result["strays"]):
        print(f"stray window before the main window ({kind}): \"{name}\" {width}x{height}")
    if not result["strays"]:
        print("no stray window before the main window")


def main():
    builds = [os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    builds += [os.path.abspath(build) for build in sys.argv[3:]]
    server, display_name = start_xvfb()
    scratch = tempfile.mkdtemp(prefix="vessa-startup-")
    try:
        results = measure(display_name, scratch, builds, runs)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"load average {os.getloadavg()[0]:.1f}")
    bare_medians = {name: statistics.median([t for result in results.values() for t in result[key]["bare"]])
                    for name, key in (("map", "times"), ("idle", "idle"))}
    if len(results) > 1:
        print(f"bare window over every folder: map {bare_medians['map']:.1f} ms, idle {bare_medians['idle']:.1f} ms")
    for build, result in results.items():
        report(build, result, runs, bare_medians)


if __name__ == "__main__":
    main()
