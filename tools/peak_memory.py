#!/usr/bin/env python3
"""Where a log-in's peak memory goes: runs one `--demo-login` of the program in a fresh home against a running
sandbox, reads /proc/PID/smaps every few milliseconds while it runs, and prints the mappings at the moment their
resident total was highest, grouped:

- the main thread's heap ("[heap]", with how much of it is huge pages) and the other threads' arenas (anonymous
  mappings at a 64 MiB boundary: glibc's per-thread heaps), one row each;
- thread stacks (8 MiB anonymous mappings) and other anonymous memory (blocks of 128 KiB and more are mapped on
  their own: pictures, big buffers);
- the program and each library or data file (fonts, ICU data), split into clean pages (shared with the page cache,
  read again from the file when dropped) and dirty ones (relocated data, written globals).

The resident total here is the sum of the mappings' Rss, which is what the bench's peak (the child's maxrss) counts.
Reading smaps slows the program a little; the figures are for finding the large parts, the bench gives the number.

    SELFSERVICE_DEMO_PASSWORD=bench-owner tools/peak_memory.py PROGRAM SERVER [USER]

e.g. `tools/peak_memory.py build/release/app/selfservice http://127.0.0.1:8724 4529000000` against
`selfservice-sandbox --port 8724 --owner-numbers 400 --delay-ms 20`.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

HEADER = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ (\d+)\s*(.*)$")
FIELD = re.compile(r"^(\w+):\s+(\d+) kB")
ARENA_ALIGN = 64 << 20
STACK_SIZE = 8 << 20


def read_mappings(pid):
    mappings = []
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            header = HEADER.match(line)
            if header:
                start, end = int(header.group(1), 16), int(header.group(2), 16)
                mappings.append({"start": start, "size": end - start, "perms": header.group(3),
                                 "inode": int(header.group(4)), "name": header.group(5).strip()})
                continue
            field = FIELD.match(line)
            if field and mappings:
                mappings[-1][field.group(1)] = int(field.group(2))
    return mappings


def kind_of(mapping):
    name = mapping["name"]
    if name == "[heap]":
        return "main heap"
    if name.startswith("["):
        return name
    if name:
        return os.path.basename(name)
    if mapping["start"] % ARENA_ALIGN == 0:
        return "thread arena %x" % mapping["start"]
    if mapping["size"] == STACK_SIZE:
        return "thread stacks"
    return "other anonymous"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    program, server = sys.argv[1], sys.argv[2]
    user = sys.argv[3] if len(sys.argv) > 3 else "4529000000"
    with tempfile.TemporaryDirectory(prefix="peak-memory-") as home:
        child = subprocess.Popen([program, "--home", home + "/home", "--server", server, "--demo-login", user,
                                  "--snapshot", home + "/shots"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        peak, peak_total, peak_at, started = [], 0, 0.0, time.monotonic()
        while child.poll() is None:
            try:
                mappings = read_mappings(child.pid)
            except (FileNotFoundError, ProcessLookupError):
                break
            total = sum(m.get("Rss", 0) for m in mappings)
            if total > peak_total:
                peak, peak_total, peak_at = mappings, total, time.monotonic() - started
            time.sleep(0.005)
        child.wait()
    print("peak resident %.1f MB, %.2f s after the start (exit %d)" % (peak_total / 1024, peak_at, child.returncode))
    rows = collections.defaultdict(lambda: [0, 0, 0, 0])  # resident, clean, dirty, huge pages (kB)
    for m in peak:
        row = rows[kind_of(m)]
        row[0] += m.get("Rss", 0)
        row[1] += m.get("Shared_Clean", 0) + m.get("Private_Clean", 0)
        row[2] += m.get("Shared_Dirty", 0) + m.get("Private_Dirty", 0)
        row[3] += m.get("AnonHugePages", 0)
    files = sum(r[0] for k, r in rows.items() if not k.startswith(("main heap", "thread", "other anon", "[")))
    anonymous = sum(r[0] for k, r in rows.items() if k.startswith(("main heap", "thread", "other anon")))
    print("anonymous %.1f MB, files (program, libraries, data) %.1f MB" % (anonymous / 1024, files / 1024))
    print("%9s %9s %9s %9s  %s" % ("resident", "clean", "dirty", "huge", "mapping"))
    for kind, (resident, clean, dirty, huge) in sorted(rows.items(), key=lambda item: -item[1][0]):
        if resident >= 64:
            print("%8dk %8dk %8dk %8dk  %s" % (resident, clean, dirty, huge, kind))


if __name__ == "__main__":
    main()
