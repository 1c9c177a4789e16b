#!/usr/bin/env python3
"""Checks that the SLEEF functions numerics/deterministic_math.h names are
plain functions of the library, the same code on every CPU: each symbol is
an ordinary function (no ifunc the loader would resolve by CPU), and its
instructions hold no fused multiply-add, no AVX register and no call or
jump out of the function (no dispatch to another variant).

Usage: check_sleef.py HEADER LIBRARY    (the header and libsleef.so)
Prints one line per function refused and exits with status 1 if any.
"""

import re
import subprocess
import sys

SLEEF_NAME = re.compile(r"\b(Sleef_\w+)\s*\(")
REFUSED_INSTRUCTION = re.compile(r"\b(vfn?m(add|sub)\w*|\w*fma\w*)\b|%[yz]mm\d+")
BRANCH = re.compile(r"\b(call|jmp)q?\s+(\S+)")


def functions_named(header):
    with open(header, encoding="utf-8") as text:
        return sorted(set(SLEEF_NAME.findall(text.read())))


def symbols(library):
    """name -> (type, address, size) of the library's dynamic symbols."""
    out = subprocess.run(["readelf", "-W", "--dyn-syms", library], capture_output=True, text=True, check=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 8 and parts[0][:-1].isdigit() and parts[0].endswith(":"):
            table[parts[7].split("@")[0]] = (parts[3], int(parts[1], 16), int(parts[2], 0))
    return table


def refusals(library, name, symbol):
    if symbol is None:
        return ["not in the library"]
    kind, address, size = symbol
    if kind != "FUNC":
        return ["a symbol of type %s, not a plain function" % kind]
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "--start-address=%d" % address,
                          "--stop-address=%d" % (address + size), library],
                         capture_output=True, text=True, check=True).stdout
    why = []
    instructions = [line for line in out.splitlines() if re.match(r"^\s+[0-9a-f]+:\s", line)]
    if not instructions:
        why.append("no instructions found")
    for line in instructions:
        if REFUSED_INSTRUCTION.search(line):
            why.append("an instruction of FMA or AVX: " + line.strip())
        m = BRANCH.search(line)
        if m:
            target = m.group(2)
            inside = re.match(r"^[0-9a-f]+$", target) and address <= int(target, 16) < address + size
            if m.group(1) == "call" or not inside:
                why.append("a call or jump out of the function: " + line.strip())
    return why


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    names = functions_named(argv[1])
    table = symbols(argv[2])
    problems = []
    for name in names:
        for why in refusals(argv[2], name, table.get(name)):
            problems.append("%s: %s" % (name, why))
    if not names:
        problems.append("no SLEEF function named in " + argv[1])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
