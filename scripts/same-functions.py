#!/usr/bin/env python3
"""Whether two builds of a translation unit hold the same machine code,
function by function.

    scripts/same-functions.py BEFORE.o AFTER.o [BEFORE2.o AFTER2.o ...]

For each pair, every function's instructions are read from
`objdump -d -r --no-show-raw-insn`, with the addresses taken out and each
jump or call named by its target (function + offset), so that a function
compares equal wherever it lies in .text; relocations (calls to other
functions, constants in .rodata) are compared by name and offset. Prints one
line per pair and each function that differs or is found in one object
only; exits 1 if any pair differs. Used to show that a change which should
only move code between files (a header split, a rename) left every
instruction-set unit's code as it was: build the unit before and after with
the same compiler and flags, and compare."""
import re
import subprocess
import sys


def functions(obj):
    out = subprocess.run(["objdump", "-d", "-r", "--no-show-raw-insn", obj],
                         capture_output=True, text=True, check=True).stdout
    table, current = {}, None
    for line in out.splitlines():
        head = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if head:
            current = head.group(1)
            table[current] = []
            continue
        body = re.match(r"^\s*[0-9a-f]+:\s*(.*)$", line)
        if current is None or not body:
            continue
        instruction = re.sub(r"\b[0-9a-f]+ <", "<", body.group(1))
        table[current].append(re.sub(r"\s+", " ", instruction).strip())
    return table


def compare(before, after):
    a, b = functions(before), functions(after)
    differ = sorted(k for k in a.keys() & b.keys() if a[k] != b[k])
    only_a, only_b = sorted(a.keys() - b.keys()), sorted(b.keys() - a.keys())
    print(f"{before} -> {after}: {len(a)} functions, {len(a) - len(differ) - len(only_a)} identical, "
          f"{sum(map(len, a.values()))} -> {sum(map(len, b.values()))} instructions")
    for name in differ:
        print(f"  differs: {name}")
    for name in only_a:
        print(f"  only in {before}: {name}")
    for name in only_b:
        print(f"  only in {after}: {name}")
    return not (differ or only_a or only_b)


if __name__ == "__main__":
    if len(sys.argv) < 3 or len(sys.argv) % 2 != 1:
        sys.exit(__doc__)
    pairs = zip(sys.argv[1::2], sys.argv[2::2])
    sys.exit(0 if all([compare(x, y) for x, y in pairs]) else 1)
