#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Instructions per pixel of each stage of the pass, from callgrind runs made with --dump-instr=yes.

    stage_instructions.py BINARY LABEL=CALLGRIND_OUT:PIXELS ...

Every counted instruction is placed in a stage by the functions it was inlined from (addr2line
on the benchmark build's line information): the outermost function that names a stage wins, so
that a fold made inside a rule's effect counts for that rule, not for the final fold-back. Prints
one column per run, one row per stage, in the order the pass runs them.
"""
import re
import subprocess
import sys

# (pattern on a frame's function name, stage); the first frame from the outside that matches.
STAGES = [
    (r"pixels(<.*>)?::collect", "collection"),
    (r"colour_memo::|look_up_memo", "memo"),
    (r"slots_consecutive", "slot check"),
    (r"packed_to_channels", "conversion"),
    (r"apply_mimic_transform", "mimic"),
    (r"apply_tone_block", "tone"),
    (r"class_planes<|planes_weigh_", "rule: class {}"),
    (r"qualifier_planes<|planes_qualify_", "rule: qualifier {}"),
    (r"effect_planes<|planes_effect_", "rule: effect {}"),
    (r"move_acting|lane_bits|count_set", "rule: acting colours"),
    (r"fold_into_gamut", "fold-back"),
    (r"channels_to_packed", "packing"),
    (r"pixels(<.*>)?::write", "write"),
]
# Where no frame names a stage: the kernel's loads, stores and loops.
OTHER = [(r"run_batch", "kernel, other")]
ORDER = [s for _, s in STAGES + OTHER]


def read_costs(path):
    """Instruction address -> Ir for the first object named in the file (the program)."""
    costs, program, current_object = {}, None, None
    object_names = {}
    address = 0
    skip_next = False
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            if line.startswith(("ob=", "cob=")):
                # An object's name is given once, on whichever line names it first.
                m = re.match(r"c?ob=(\(\d+\))?\s*(.*)", line)
                key, name = m.group(1), m.group(2)
                if name:
                    object_names[key] = name
                if line.startswith("cob="):
                    continue
                current_object = object_names.get(key, name)
                if program is None and current_object and "/bin/" in current_object:
                    program = current_object
                continue
            if line.startswith("calls="):
                skip_next = True
                continue
            if not (line[0] in "+-*0" or line[0].isdigit()):
                continue
            parts = line.split()
            if len(parts) < 3:
                continue
            a = parts[0]
            if a == "*":
                pass
            elif a[0] in "+-":
                address += int(a, 0)
            else:
                address = int(a, 16)
            if skip_next:
                skip_next = False
                continue
            if current_object != program:
                continue
            costs[address] = costs.get(address, 0) + int(parts[2])
    return costs


def frames_of(binary, addresses):
    """Address -> its inline frames, outermost first."""
    text = "\n".join(hex(a) for a in addresses)
    out = subprocess.run(["addr2line", "-a", "-i", "-f", "-C", "-e", binary], input=text,
                         capture_output=True, text=True, check=True).stdout.splitlines()
    frames, current, i = {}, None, 0
    while i < len(out):
        if re.fullmatch(r"0x[0-9a-f]+", out[i]):
            current = int(out[i], 16)
            frames[current] = []
            i += 1
            continue
        frames[current].append(out[i])
        i += 2  # function, then file:line
    return {a: list(reversed(f)) for a, f in frames.items()}


def operation_name(function):
    # class_planes<&(void ...::weigh_red_colors<...>)>, or planes_weigh_red_colors in builds
    # before the functions were generated from the operation rows.
    m = re.search(r"planes<&\(\w+ [\w:]*::(\w+)<", function) or re.search(
        r"planes_((?:weigh|qualify|effect)_\w+)\(", function)
    return m.group(1) if m else "?"


def stage_of(frames):
    for stages in (STAGES, OTHER):
        for function in frames:
            for pattern, stage in stages:
                if re.search(pattern, function):
                    return stage.format(operation_name(function)) if "{}" in stage else stage
    return "outside the stages"


def main():
    binary, runs = sys.argv[1], sys.argv[2:]
    table, labels = {}, []
    for run in runs:
        label, rest = run.split("=", 1)
        path, pixels = rest.rsplit(":", 1)
        costs = read_costs(path)
        frames = frames_of(binary, sorted(costs))
        labels.append(label)
        for address, ir in costs.items():
            stage = stage_of(frames.get(address, []))
            table.setdefault(stage, {}).setdefault(label, 0.0)
            table[stage][label] += ir / int(pixels)

    def rank(stage):
        base = stage.split(" ", 2)[0] + (" " + stage.split(" ")[1] if stage.startswith("rule") else "")
        for i, s in enumerate(ORDER):
            if s.startswith(base):
                return (i, stage)
        return (len(ORDER), stage)

    width = max(len(s) for s in table) + 2
    column = max(len(l) for l in labels) + 2
    print("".join([f"{'stage':<{width}}"] + [f"{l:>{column}}" for l in labels]))
    for stage in sorted(table, key=rank):
        print("".join([f"{stage:<{width}}"] + [f"{table[stage].get(l, 0.0):>{column}.1f}" for l in labels]))
    print("".join([f"{'total':<{width}}"] +
                  [f"{sum(table[s].get(l, 0.0) for s in table):>{column}.1f}" for l in labels]))


if __name__ == "__main__":
    main()
