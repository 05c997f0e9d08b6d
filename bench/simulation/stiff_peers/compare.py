#!/usr/bin/python3
"""Joins our figures (bench_stiff_set's CSV) with the peers' (stiff_peers.py's output) into one
table: per problem, solver and tolerance our error, Octave's same method, SciPy's nearest, and
whether ours is within 10x of the same method's peer (Octave's where it ran, else SciPy's
RK45, RK23, BDF or VODE's Adams) and falls with the tolerance.
    build/release/bench/simulation/bench_stiff_set --benchmark_format=csv > ours.csv
    bench/simulation/stiff_peers/compare.py ours.csv peers.txt ...
"""
import csv
import sys

PEER = {"ode45": ("ode45", "RK45"), "ode23": ("ode23", "RK23"), "ode15s": ("ode15s", "BDF"),
        "ode23s": ("ode23s", "Radau"), "ode113": (None, "Adams")}
NAMES = {"ROBER": "ROBER", "ROBER to 1e5": "ROBER1e5", "E5 scaled": "E5scaled", "E5": "E5",
         "HIRES": "HIRES", "OREGO": "OREGO", "Brusselator": "Brusselator", "Kepler e=0.9": "Kepler",
         "Lorenz": "Lorenz"}
TOLS = ["1e-3", "1e-6", "1e-9"]
# SciPy methods that are the same method as ours (Radau and LSODA are not: Radau is of order 5,
# LSODA switches between Adams and BDF), so a stand-in where Octave's run failed or timed out;
# VODE's Adams is ode113's only peer (Octave has no ode113).
SAME_METHOD = {"RK45", "RK23", "BDF", "Adams"}


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def main(ours_csv, peer_files):
    ours = {}
    with open(ours_csv) as f:
        lines = [l for l in f if l.startswith('"') or l.startswith("name")]
    for row in csv.DictReader(lines):
        problem, solver, tol = row["name"].split("/")[:3]
        ours[(NAMES[problem], solver, tol)] = (float(row["error"]), row["end"])
    peers = {}
    for path in peer_files:
        for line in open(path):
            p = line.split()
            if len(p) >= 5 and p[0] != "problem":
                peers[(p[0], p[2], "1e-%d" % round(-__import__("math").log10(float(p[3]))))] = p[4]
    print("| problem | solver | tol | ours | Octave | SciPy | within 10x | falls |")
    print("|---|---|---|---|---|---|---|---|")
    for problem in NAMES.values():
        for solver, (octave, scipy) in PEER.items():
            errors = [ours.get((problem, solver, t)) for t in TOLS]
            if errors[0] is None:
                continue
            values = [e[0] for e in errors]
            falls = all(b < a for a, b in zip(values, values[1:]))
            for t, (err, end) in zip(TOLS, errors):
                o = peers.get((problem, octave, t), "n/a") if octave else "n/a"
                s = peers.get((problem, scipy, t), "n/a")
                peer = number(o) if number(o) is not None else number(s) if scipy in SAME_METHOD else None
                within = "no peer" if peer is None else ("yes" if err <= 10 * peer else "NO")
                print(f"| {problem} | {solver} | {t} | {err:.3g}{'' if end == '1' else ' (stopped)'} | {o} ({octave or '-'}) "
                      f"| {s} ({scipy}) | {within} | {'yes' if falls else 'NO'} |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
