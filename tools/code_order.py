#!/usr/bin/env python3
"""Writes app/startup-code.ld, the list of the program's code sections that a start and a log-in run, which the
release link places side by side at the front of the program's code (app/CMakeLists.txt).

The kernel maps a program's code into a process in blocks of several pages around each page first used, so code
used at start but spread over the whole program makes nearly all of it resident; gathered, it fills only the blocks
it needs. The list only orders code: a function missing from it (new, or renamed since) is linked after the listed
ones and works the same, it just does not share their pages, and a section no longer in the program matches
nothing. Run this again when the start or the log-in changes much.

It runs the program under valgrind's callgrind twice, each in a fresh home against a running sandbox: once to its
idle first screen, once through a log-in of the owner USER by the log-in screen (`--demo-login`, its picture
written too). The functions of the program that either run executes are found by name in the build's objects
(each function is compiled into a section of its own, named after it; a thunk or a clone may share its function's),
and their sections are listed, sorted by name so that a new list differs from the old only where the code did.
Any release build will do, ordered by an older list or not: the code stays one section that valgrind reads the
names of.

    SELFSERVICE_DEMO_PASSWORD=bench-owner tools/code_order.py BUILD SERVER [USER]

e.g. `tools/code_order.py build/release http://127.0.0.1:8724 4529000000` against
`selfservice-sandbox --port 8724 --owner-numbers 20`.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "startup-code.ld")
HEADER = """\
/* The program's functions that a start and a log-in run, placed first in its code by the release link (see
   app/CMakeLists.txt, which puts this list at the front of the linker's own list for the code). Written by
   tools/code_order.py; a stale list only costs memory, never behaviour. */
"""
# The C runtime's code that every start runs, linked from the system's files: the program's entry (_start) and the
# helpers of libc_nonshared.a (atexit).
RUNTIME = ["*crt1.o(.text)", "*libc_nonshared.a:*(.text)"]
# A line of `objdump -t`: address, flags, section, size and name of a symbol.
SYMBOL = re.compile(r"^[0-9a-f]+ .{7} (\S+)\t[0-9a-f]+ (?:\.hidden )?(\S+)$")
# A name as callgrind writes it the first time, "(id) name", or again, "(id)".
COMPRESSED = re.compile(r"^\((\d+)\)(?: (.*))?$")


def executed_symbols(profile, program):
    """The names of the functions of `program` that ran, from a callgrind profile."""
    objects, functions, found = {}, {}, set()
    current_object = None

    def resolve(table, text):
        match = COMPRESSED.match(text)
        if not match:
            return text
        if match.group(2) is not None:
            table[match.group(1)] = match.group(2)
        return table.get(match.group(1), "")

    with open(profile) as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("ob="):
                current_object = resolve(objects, line[3:])
            elif line.startswith("cob="):
                resolve(objects, line[4:])
            elif line.startswith(("fn=", "cfn=")):
                name = resolve(functions, line.split("=", 1)[1])
                # A function's costs follow its fn= line, in the object named by the ob= line last seen.
                if line.startswith("fn=") and os.path.realpath(current_object or "") == program:
                    name = re.sub(r"'\d+$", "", name)  # callgrind's recursion depth
                    # Not a symbol: an address without one, or valgrind's own name for the code before main.
                    if name and not name.startswith(("0x", "(")) and " " not in name:
                        found.add(name)
    return found


def code_sections(build, names):
    """The code sections of the build's objects that hold the named symbols."""
    objects = glob.glob(os.path.join(build, "*.a")) + glob.glob(os.path.join(build, "app", "CMakeFiles", "**", "*.o"),
                                                                 recursive=True)
    listing = subprocess.run(["objdump", "-t"] + objects, check=True, capture_output=True, text=True).stdout
    sections = set()
    for line in listing.splitlines():
        match = SYMBOL.match(line)
        if match and match.group(2) in names and match.group(1).startswith(".text"):
            sections.add(match.group(1))
    return sections


def profile_run(program, arguments, workdir, name):
    out = os.path.join(workdir, name + ".callgrind")
    home = tempfile.mkdtemp(dir=workdir)
    command = ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out, program,
               "--home", home] + arguments
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build = sys.argv[1]
    program = os.path.realpath(os.path.join(build, "app", "selfservice"))
    server = sys.argv[2]
    user = sys.argv[3] if len(sys.argv) > 3 else "4529000000"
    with tempfile.TemporaryDirectory() as workdir:
        symbols = executed_symbols(profile_run(program, ["--server", server, "--exit-when-idle"], workdir, "start"),
                                   program)
        shots = os.path.join(workdir, "shots")
        symbols |= executed_symbols(
            profile_run(program, ["--server", server, "--demo-login", user, "--snapshot", shots], workdir, "login"),
            program)
    sections = code_sections(build, symbols)
    with open(SCRIPT, "w") as out:
        out.write(HEADER)
        for pattern in RUNTIME:
            out.write(pattern + "\n")
        for name in sorted(sections):
            out.write(f"*({name})\n")
    print(f"{len(symbols)} functions run, in {len(sections)} sections: {os.path.relpath(SCRIPT)}")


if __name__ == "__main__":
    main()
