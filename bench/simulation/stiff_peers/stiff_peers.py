#!/usr/bin/python3
"""Peers on the stiff test set: Octave's ode45, ode23, ode15s, ode23s and SciPy's RK45, RK23,
BDF, LSODA, Radau on the equations, tolerances (AbsTol = RelTol, E5 in its own units with
AbsTol 1e-30) and output grids of bench_stiff_set.cpp, with the maximum step equal to the
output step as there. Each run gets 30 s; a run over that is shown as "-".

Errors as in bench_stiff_set.cpp: ROBER to 1e11 the largest relative error of a state at the
end against the published values; E5 that of (y2 + y3)/2 at 1e13; Kepler e = 0.9 the largest
error over the output rows against Kepler's equation, scaled by each state's largest
magnitude; HIRES, OREGO, the Brusselator, Lorenz and ROBER to 1e5 the same scaled row error
against SciPy's Radau at 1e-12 (DOP853 at 1e-13 for Lorenz) — the benchmark uses our own
ode15s at 1e-12 (ode45 at 1e-13) for these, so there the two sides' references differ at the
1e-10 level.

Run (from the worktree's top; /usr/bin/python3 with SciPy, and octave-cli; each problem
takes up to a few minutes, OREGO the longest, so run them side by side):
    for p in ROBER ROBER1e5 E5scaled E5 HIRES OREGO Brusselator Kepler Lorenz; do
        bench/simulation/stiff_peers/stiff_peers.py $p > /tmp/peers_$p.txt & done; wait
    build/release/bench/simulation/bench_stiff_set --benchmark_format=csv > /tmp/ours.csv
    bench/simulation/stiff_peers/compare.py /tmp/ours.csv /tmp/peers_*.txt
One peer run alone prints its error: stiff_peers.py --child octave|scipy PROBLEM METHOD TOL.
Our side through kinovo-run instead of the benchmark, with the equation files beside this
script (rober.dyn, e5_scaled.dyn, brusselator.dyn), e.g.
    build/release/src/cli/kinovo-run --solver ode23s --abstol 1e-9 --reltol 1e-9 \
        --total 1e11 --dt 1e9 --csv rober.csv bench/simulation/stiff_peers/rober.dyn
gives the benchmark's ROBER/ode23s/1e-9 end values (kinovo-run's maximum step is its output
step, as in the benchmark).
"""
import os
import subprocess
import sys
import time

import numpy as np
from scipy.integrate import solve_ivp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from problems import PROBLEMS, error, grid  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOLERANCES = [1e-3, 1e-6, 1e-9]
LIMIT = 30.0
PEERS = [("octave", m) for m in ("ode45", "ode23", "ode15s", "ode23s")] + \
        [("scipy", m) for m in ("RK45", "RK23", "BDF", "LSODA", "Radau")]
# Explicit methods on ROBER and E5 would need billions of steps (the benchmark skips them too).
STIFF_ONLY = {"ROBER", "ROBER1e5", "E5", "E5scaled"}
EXPLICIT = {"ode45", "ode23", "RK45", "RK23"}


def scipy_run(name, method, tol):
    rhs, y0, dt, end, absTol, _ = PROBLEMS[name]
    T = grid(name)
    sol = solve_ivp(rhs, (0.0, end), np.asarray(y0, float), method=method, t_eval=T,
                    rtol=tol, atol=absTol or tol, max_step=dt)
    if not sol.success:
        raise RuntimeError(sol.message)
    return sol.t, sol.y.T, sol.nfev


def reference(name):
    path = f"/tmp/stiff_peers_{name}.ref"
    if not os.path.exists(path):
        rhs, y0, dt, end, _, _ = PROBLEMS[name]
        method, tol = ("DOP853", 1e-13) if name == "Lorenz" else ("Radau", 1e-12)
        atol = 1e-20 if name.startswith("ROBER") else tol
        sol = solve_ivp(rhs, (0.0, end), np.asarray(y0, float), method=method, t_eval=grid(name),
                        rtol=tol, atol=atol, max_step=dt)
        np.savetxt(path, sol.y.T)
    return np.loadtxt(path)


def child(peer, name, method, tol):
    """Runs one combination and prints 'error rhs'."""
    if peer == "scipy":
        T, Y, nfev = scipy_run(name, method, tol)
    else:
        _, y0, dt, end, absTol, _ = PROBLEMS[name]
        setup = f"/tmp/stiff_peers_{name}.setup"
        with open(setup, "w") as f:
            f.write(f"{dt!r} {end!r} {absTol or 0!r}" + " 0" * (len(y0) - 3) + "\n")
            f.write(" ".join(repr(float(v)) for v in y0) + "\n")
        out = subprocess.run(["octave-cli", "-q", os.path.join(HERE, "stiff_peers_octave.m"),
                              name, method, repr(tol)], capture_output=True, text=True, check=True)
        lines = out.stdout.split("\n")
        start = next(i for i, l in enumerate(lines) if l.strip().isdigit())
        count = int(lines[start])
        Y = np.array([[float(v) for v in l.split()] for l in lines[start + 1:start + 1 + count]])
        T, nfev = grid(name)[:count], 0
        if count != len(grid(name)):
            raise RuntimeError(f"{count} rows")
    kind = PROBLEMS[name][5]
    ref = reference(name) if kind == "rows" else None
    print(f"{error(name, T, Y, ref):.3g} {nfev}")


def main(names):
    print(f"{'problem':12s} {'peer':7s} {'method':7s} {'tol':6s} {'error':>10s} {'seconds':>8s}")
    for name in names:
        if PROBLEMS[name][5] == "rows":
            reference(name)
        for peer, method in PEERS:
            if name in STIFF_ONLY and method in EXPLICIT:
                continue
            for tol in TOLERANCES:
                start = time.time()
                try:
                    out = subprocess.run([sys.executable, __file__, "--child", peer, name, method, repr(tol)],
                                         capture_output=True, text=True, timeout=LIMIT)
                    result = out.stdout.split()[0] if out.returncode == 0 else "failed"
                except subprocess.TimeoutExpired:
                    result = "-"
                print(f"{name:12s} {peer:7s} {method:7s} {tol:<6.0e} {result:>10s} {time.time() - start:8.1f}",
                      flush=True)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]))
    else:
        main(sys.argv[1:] or list(PROBLEMS))
