#!/usr/bin/env python3
"""Writes tests/data/arc-reference.txt: arcs whose end lies off the circle
through their start (within and beyond what G-code interpreters take), with
the verdict, end and turn of LinuxCNC's rs274 interpreter for each.

The table is data for the test control/tst_arcreference; rs274 is needed only
to write it again:  scripts/arc_reference.py /path/to/rs274 > tests/data/arc-reference.txt
(rs274 from the linuxcnc-uspace package, run with its lib folders in
LD_LIBRARY_PATH). Each arc is run on its own, one rs274 at a time.
"""
import math
import os
import random
import re
import subprocess
import sys
import tempfile

A_MM = 0.02 * math.sqrt(2)
A_INCH = 0.002 * math.sqrt(2)
PLANES = {17: ("X", "Y", "I", "J"), 18: ("Z", "X", "K", "I"), 19: ("Y", "Z", "J", "K")}


def num(x):
    s = "%.4f" % x
    return "0.0000" if s == "-0.0000" else s


def tolerance(radius, inch):
    a = A_INCH if inch else A_MM
    return max(a, 0.001 * radius)


class Case:
    def __init__(self, name, plane, inch, g, radius, a0, a1, off, cu=2.0, cv=-1.0):
        self.name, self.plane, self.inch, self.g = name, plane, inch, g
        s1, s2 = cu + radius * math.cos(math.radians(a0)), cv + radius * math.sin(math.radians(a0))
        e1 = cu + (radius + off) * math.cos(math.radians(a1))
        e2 = cv + (radius + off) * math.sin(math.radians(a1))
        self.start = (float(num(s1)), float(num(s2)))
        self.end = (float(num(e1)), float(num(e2)))
        self.offset = (float(num(cu - self.start[0])), float(num(cv - self.start[1])))

    def program(self):
        w1, w2, c1, c2 = PLANES[self.plane]
        return [
            "G%d G90 G%d" % (20 if self.inch else 21, self.plane),
            "G0 %s%s %s%s" % (w1, num(self.start[0]), w2, num(self.start[1])),
            "G%d %s%s %s%s %s%s %s%s" % (self.g, w1, num(self.end[0]), w2, num(self.end[1]),
                                         c1, num(self.offset[0]), c2, num(self.offset[1])),
        ]


def cases():
    rnd = random.Random(61)
    out = []
    # Ends beyond the circle's extreme (along the plane's first axis) by less
    # than an arc step, within the tolerance.
    for radius in (5.0, 12.0, 30.0, 50.0, 80.0):
        for a1 in (0.0, 180.0, 0.4, -0.4, 179.6, 180.4):
            for g in (2, 3):
                off = min(0.9 * tolerance(radius, False), 0.07)
                a0 = rnd.choice((60.0, 120.0, 240.0, 300.0))
                out.append(Case("beyond the extreme", rnd.choice((17, 18, 19)), False, g, radius, a0, a1, off))
    # Small circles with the end a few degrees from the start, either side,
    # off the circle within the tolerance (inside and outside).
    for _ in range(160):
        radius = rnd.uniform(0.2, 2.0)
        a0 = rnd.choice((0.0, 90.0, 180.0, 270.0, rnd.uniform(0, 360), rnd.uniform(-8, 8), rnd.uniform(172, 188)))
        da = rnd.choice((-1, 1)) * rnd.uniform(0.5, 35.0)
        off = rnd.choice((-1, 1)) * rnd.uniform(0.2, 0.95) * tolerance(radius, False)
        out.append(Case("small circle, end near the start", rnd.choice((17, 17, 18, 19)), False,
                        rnd.choice((2, 3)), radius, a0, a0 + da, off))
    # Any radius and angles, within the tolerance.
    for _ in range(120):
        radius = rnd.choice((rnd.uniform(0.2, 3), rnd.uniform(3, 30), rnd.uniform(30, 90)))
        a0, a1 = rnd.uniform(0, 360), rnd.uniform(0, 360)
        off = rnd.choice((-1, 1)) * rnd.uniform(0, 0.95) * tolerance(radius, False)
        out.append(Case("within", rnd.choice((17, 18, 19)), False, rnd.choice((2, 3)), radius, a0, a1, off))
    # Beyond the tolerance, inside and outside: refused.
    for _ in range(80):
        radius = rnd.choice((rnd.uniform(0.2, 3), rnd.uniform(3, 30), rnd.uniform(30, 90)))
        a0, a1 = rnd.uniform(0, 360), rnd.uniform(0, 360)
        off = rnd.choice((-1, 1)) * rnd.uniform(1.1, 3.0) * tolerance(radius, False)
        out.append(Case("beyond", rnd.choice((17, 18, 19)), False, rnd.choice((2, 3)), radius, a0, a1, off))
    # Inch programs, either side of their tolerance.
    for _ in range(40):
        radius = rnd.choice((rnd.uniform(0.02, 0.1), rnd.uniform(0.1, 2.0)))
        a0, a1 = rnd.uniform(0, 360), rnd.uniform(0, 360)
        f = rnd.choice((rnd.uniform(0, 0.9), rnd.uniform(1.1, 2.5)))
        off = rnd.choice((-1, 1)) * f * tolerance(radius, True)
        out.append(Case("inch", 17, True, rnd.choice((2, 3)), radius, a0, a1, off))
    # The relative limit near 0.1 % of the radius, above the absolute one.
    for radius in (40.0, 60.0, 90.0):
        for f in (0.0009, 0.00097, 0.00103, 0.0011, 0.003):
            for sign in (-1, 1):
                out.append(Case("relative limit", 17, False, rnd.choice((2, 3)), radius,
                                rnd.uniform(0, 360), rnd.uniform(0, 360), sign * f * radius))
    return out


def run(rs274, lines):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "arc.ngc")
        tbl = os.path.join(tmp, "tool.tbl")
        open(tbl, "w").close()
        with open(path, "w") as f:
            f.write("\n".join([lines[0] + " F100"] + lines[1:] + ["M2", ""]))
        res = subprocess.run([rs274, "-t", tbl, "-g", path], capture_output=True, text=True, timeout=60,
                             stdin=subprocess.DEVNULL)
    return res.stdout + res.stderr


def main():
    rs274 = sys.argv[1]
    print("# Arcs off their circle and LinuxCNC's rs274 verdict on each (written by scripts/arc_reference.py).")
    print("# Fields, '|' apart: what the arc tries; the program lines, ';' apart (the arc is the last);")
    print("# the verdict (ok or refused); the end (X Y Z, mm); the turn in degrees, anticlockwise")
    print("# positive seen from the plane's positive normal axis, from the start's angle about the")
    print("# centre to the end's (a whole turn when the two are the same).")
    for c in cases():
        text = run(rs274, c.program())
        m = re.search(r"ARC_FEED\(([^)]*)\)", text)
        scale = 25.4 if c.inch else 1.0
        if not m:
            if "Radius to end of arc differs" not in text:
                sys.exit("unexpected rs274 output for %s:\n%s" % (c.program(), text))
            print("%s | %s | refused | | " % (c.name, "; ".join(c.program())))
            continue
        f = [float(x) for x in m.group(1).split(",")]
        e1, e2, c1, c2, rot, normal = f[0], f[1], f[2], f[3], int(f[4]), f[5]
        # ARC_FEED gives the plane's axes in the order X Y (G17), Z X (G18), Y Z (G19).
        if c.plane == 17:
            end = (e1, e2, normal)
        elif c.plane == 18:
            end = (e2, normal, e1)
        else:
            end = (normal, e1, e2)
        # The start in the same order (the program's words are written so).
        s1, s2 = c.start
        a_s = math.atan2(s2 - c2, s1 - c1)
        a_e = math.atan2(e2 - c2, e1 - c1)
        turn = math.degrees((rot * (a_e - a_s)) % (2 * math.pi))
        if turn < 1e-6:
            turn = 360.0
        print("%s | %s | ok | %s | %.4f" % (c.name, "; ".join(c.program()),
                                           " ".join(num(v * scale) for v in end), rot * turn))


if __name__ == "__main__":
    main()
