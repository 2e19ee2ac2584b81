#!/usr/bin/env python3
"""Where a log-in's processor time goes: runs the program's `--demo-login` twice in fresh homes against a running
sandbox (the first warms the sandbox and the page cache, as the bench's warm-up does), the second under
`perf record` with call stacks, and prints for the samples between the tap on "log in" and the overview filled
(the marks of `--login-timing`) each function's inclusive share, largest first:

- `--threads main` (the default): the main thread, whose work per reply the bench's R1 rows measure;
- `--threads others`: every other thread (the network threads, the heap's readying, the store's checkpoints), each
  stack under its thread's name.

`--only TEXT` keeps the stacks that pass through a function whose name holds TEXT (shares stay of all samples, so
that they add up across calls); `--callees NAME` prints what the function named exactly NAME calls; `--from MS` and
`--to MS` narrow the window (milliseconds after the tap, e.g. one wave of requests); `--folded FILE` writes the
stacks folded one per line ("frame;frame;... count"), as flame-graph tools read them. Samples are taken every
`--period-us` microseconds of processor time (perf caps the rate on some machines; a run prints how many it kept).

`--machine` records every processor instead (no call stacks) and prints, for each `--bucket-ms` slice of the
log-in, the milliseconds of processor time taken by the program's main thread, its other threads, the back end
(the sandbox, and nghttpx in front of it) and everything else, and what that leaves idle of all the processors'
time: whether a slow log-in waits for a busy machine, a busy main thread or neither (recording every processor
needs root, or kernel.perf_event_paranoid at most 0).

    SELFSERVICE_DEMO_PASSWORD=bench-owner tools/login_profile.py PROGRAM SERVER [USER] [options]

e.g. `tools/login_profile.py build/release/app/selfservice http://127.0.0.1:8724 --threads others --from 40 --to 70`
against `selfservice-sandbox --port 8724 --owner-numbers 400 --delay-ms 20`. Needs perf (Debian's linux-perf) and
permission to record (root, or kernel.perf_event_paranoid at most 1); the release build's symbols are enough.
"""
import argparse
import collections
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

SAMPLE_HEADER = re.compile(r"^(.*?)\s+(\d+)/(\d+)\s+(\d+\.\d+):")


def demo_login(program, server, user, folder, name, wrapper=()):
    home, shots, timing = (os.path.join(folder, name + suffix) for suffix in ("-home", "-shots", "-timing.json"))
    command = list(wrapper) + [program, "--home", home, "--server", server, "--demo-login", user, "--snapshot", shots,
                               "--login-timing", timing]
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0 or not os.path.exists(timing):
        sys.exit(f"the log-in did not go through (exit {result.returncode}): {result.stderr.strip()[-2000:]}")
    with open(timing) as file:
        return json.load(file)


def frame_name(line):
    # "  ffffffff816537c5 do_mmap+0x5 (/usr/lib/...)": the function, without its offset and its object.
    parts = line.strip().split(" ", 1)
    if len(parts) < 2:
        return None
    name = re.sub(r"\s*\([^()]*\)$", "", parts[1])
    return re.sub(r"\+0x[0-9a-f]+$", "", name)[:200]


def fold(script_lines, main_thread, start, end):
    """The samples of the chosen threads between start and end (seconds), as folded stacks, root first."""
    stacks = collections.Counter()
    frames, keep, thread = [], False, ""

    def end_sample():
        if keep and frames:
            root_first = list(reversed(frames))
            stacks[";".join(root_first if main_thread else [thread] + root_first)] += 1

    for line in script_lines:
        line = line.rstrip("\n")
        if not line:
            end_sample()
            frames, keep = [], False
            continue
        if not line[0].isspace():
            header = SAMPLE_HEADER.match(line)
            if header:
                is_main = header.group(2) == header.group(3)
                keep = is_main == main_thread and start <= float(header.group(4)) <= end
                thread = header.group(1).strip()
            continue
        name = frame_name(line)
        if name:
            frames.append(name)
    end_sample()
    return stacks


def inclusive(stacks, only):
    total = sum(stacks.values())
    shares = collections.Counter()
    for stack, count in stacks.items():
        frames = stack.split(";")
        if only and not any(only in frame for frame in frames):
            continue
        for frame in set(frames):
            shares[frame] += count
    return total, shares


def callees(stacks, name):
    total = sum(stacks.values())
    called, own, under = collections.Counter(), 0, 0
    for stack, count in stacks.items():
        frames = stack.split(";")
        if name not in frames:
            continue
        at = frames.index(name)
        under += count
        if at + 1 < len(frames):
            called[frames[at + 1]] += count
        else:
            own += count
    return total, under, own, called


def machine_use(script_lines, program_pid, start, end, bucket_ms):
    """The samples of each kind of thread per slice of [start, end] (seconds), from `perf script -F comm,pid,tid,time`
    of a whole-machine recording."""
    slices = collections.defaultdict(collections.Counter)
    for line in script_lines:
        header = SAMPLE_HEADER.match(line)
        if not header:
            continue
        at = float(header.group(4))
        if not start <= at <= end:
            continue
        command, pid, tid = header.group(1).strip(), int(header.group(2)), int(header.group(3))
        if pid == program_pid:
            kind = "main thread" if pid == tid else "other threads"
        elif command.startswith("swapper"):
            continue  # an idle processor is not sampled at every period: idle time is what the others leave
        elif command.startswith("selfservice-s") or command.startswith("nghttpx"):
            kind = "back end"
        else:
            kind = "rest"
        slices[int((at - start) * 1000 // bucket_ms)][kind] += 1
    return slices


def print_machine_use(options, folder):
    data = os.path.join(folder, "machine.data")
    record = ["perf", "record", "-q", "-a", "-k", "CLOCK_MONOTONIC", "-e", "cpu-clock", "-c",
              str(options.period_us * 1000), "-o", data, "--"]
    timing = demo_login(options.program, options.server, options.user, folder, "profiled", record)
    script = subprocess.run(["perf", "script", "-F", "comm,pid,tid,time", "-i", data], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True).stdout.splitlines()
    # The program is the process perf started: the one named as it is (the sandbox's name is longer).
    name = os.path.basename(options.program)[:15]
    pids = collections.Counter(int(h.group(2)) for h in map(SAMPLE_HEADER.match, script)
                               if h and h.group(1).strip() == name)
    if not pids:
        sys.exit("no samples of the program")
    slices = machine_use(script, pids.most_common(1)[0][0], timing["tapped"] / 1000, timing["filled"] / 1000,
                         options.bucket_ms)
    sample_ms = options.period_us / 1000
    kinds = ("main thread", "other threads", "back end", "rest")
    processors = os.cpu_count() or 1
    length = timing["filled"] - timing["tapped"]
    print(f"log-in {length:.1f} ms on {processors} processors (under perf); milliseconds of processor time per "
          f"{options.bucket_ms:g} ms:")
    print("   from " + "".join(f"{kind:>15}" for kind in kinds + ("idle",)))
    totals = collections.Counter()
    for index in range(max(math.ceil(length / options.bucket_ms), max(slices, default=0) + 1)):
        used = [slices[index][kind] * sample_ms for kind in kinds]
        totals.update(slices[index])
        span = min(options.bucket_ms, length - index * options.bucket_ms)
        print(f"{index * options.bucket_ms:7g} " + "".join(f"{ms:15.1f}" for ms in used) +
              f"{max(0.0, span * processors - sum(used)):15.1f}")
    used = [totals[kind] * sample_ms for kind in kinds]
    print("    all " + "".join(f"{ms:15.1f}" for ms in used) + f"{max(0.0, length * processors - sum(used)):15.1f}")


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("program")
    parser.add_argument("server")
    parser.add_argument("user", nargs="?", default="4529000000")
    parser.add_argument("--threads", choices=("main", "others"), default="main")
    parser.add_argument("--only", default="")
    parser.add_argument("--callees", default="")
    parser.add_argument("--from", dest="start_ms", type=float, default=None)
    parser.add_argument("--to", dest="end_ms", type=float, default=None)
    parser.add_argument("--top", type=int, default=60)
    parser.add_argument("--period-us", type=int, default=100)
    parser.add_argument("--folded", default="")
    parser.add_argument("--machine", action="store_true")
    parser.add_argument("--bucket-ms", type=float, default=20)
    options = parser.parse_args()
    if options.bucket_ms <= 0:
        sys.exit("--bucket-ms must be more than 0")
    if not shutil.which("perf"):
        sys.exit("perf is not installed (Debian's linux-perf)")
    if "SELFSERVICE_DEMO_PASSWORD" not in os.environ:
        sys.exit("set SELFSERVICE_DEMO_PASSWORD to the user's password (the sandbox's owners: bench-owner)")

    with tempfile.TemporaryDirectory(prefix="login-profile-") as folder:
        demo_login(options.program, options.server, options.user, folder, "warm-up")
        if options.machine:
            print_machine_use(options, folder)
            return
        data = os.path.join(folder, "perf.data")
        # Timestamps on the clock the timing marks are read from; the period in processor time, all threads.
        record = ["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-e", "cpu-clock", "-c",
                  str(options.period_us * 1000), "--call-graph", "dwarf,32768", "-o", data, "--"]
        timing = demo_login(options.program, options.server, options.user, folder, "profiled", record)
        start = (timing["tapped"] + (options.start_ms or 0)) / 1000
        end = timing["filled"] / 1000 if options.end_ms is None else (timing["tapped"] + options.end_ms) / 1000
        script = subprocess.Popen(["perf", "script", "-F", "comm,pid,tid,time,ip,sym", "-i", data],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        stacks = fold(script.stdout, options.threads == "main", start, end)
        script.wait()

    print(f"log-in {timing['filled'] - timing['tapped']:.1f} ms, main thread {timing['mainThreadMs']:.1f} ms of "
          f"processor time, {timing['numbers']} numbers ({timing['numbersFilled']} filled); under perf, so slower "
          f"than the bench's figures")
    if options.folded:
        with open(options.folded, "w") as file:
            for stack, count in stacks.items():
                file.write(f"{stack} {count}\n")
    if options.callees:
        total, under, own, called = callees(stacks, options.callees)
        if not total:
            sys.exit("no samples in that window")
        print(f"{100 * under / total:5.1f}% under {options.callees}, {100 * own / total:.1f}% in it")
        for frame, count in called.most_common(options.top):
            print(f"{100 * count / total:5.1f}  {frame}")
        return
    total, shares = inclusive(stacks, options.only)
    if not total:
        sys.exit("no samples in that window")
    threads = "the main thread" if options.threads == "main" else "the other threads"
    print(f"{total} samples of {threads}, {options.period_us} us each; inclusive share of all of them:")
    for frame, count in shares.most_common(options.top):
        print(f"{100 * count / total:5.1f}  {frame}")


if __name__ == "__main__":
    main()
