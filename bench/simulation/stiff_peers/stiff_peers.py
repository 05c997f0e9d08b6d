#!/usr/bin/python3
"""Peers on the stiff test set: Octave's ode45, ode23, ode15s, ode23s and SciPy's RK45, RK23,
BDF, LSODA, Radau and VODE's Adams ("Adams") on the equations, tolerances (AbsTol = RelTol,
E5 in its own units with AbsTol 1e-30) and output grids of bench_stiff_set.cpp, with the
maximum step equal to the output step as there. Each run gets 30 s (VODE's Adams 120 s); a
run over that is shown as "-".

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

Figures (Octave 7.3.0, SciPy 1.10.1, this tree's bench_stiff_set; "failed": the peer stopped
with an error, e.g. Octave's ode15s "IDASolve failed" at t = 0 on ROBER and E5, SciPy's
"Required step size is less than spacing between numbers" on ROBER at 1e-3; "-": over the
limit. Run alone without the limit (--child, each result appended to the peers' output as a
line of the same form): Octave's ode23s on the Brusselator and OREGO at 1e-9 (one to two
minutes each), SciPy's RK45 and RK23 on OREGO (three to four minutes each) and Octave's ode45
and ode23 on OREGO (20 to 24 minutes each, side by side); Octave's ode23s on E5 at 1e-9 gave
only 9 of the 101 output rows after about 10 minutes.
"within 10x" compares with Octave's same method, else SciPy's RK45, RK23, BDF or VODE's
Adams; Radau and LSODA are shown for reference only):

| problem | solver | tol | ours | Octave | SciPy | within 10x | falls |
|---|---|---|---|---|---|---|---|
| ROBER | ode15s | 1e-3 | 2.09e+15 | failed (ode15s) | failed (BDF) | no peer | yes |
| ROBER | ode15s | 1e-6 | 0.0152 | failed (ode15s) | 0.00903 (BDF) | yes | yes |
| ROBER | ode15s | 1e-9 | 0.000138 | failed (ode15s) | 0.000427 (BDF) | yes | yes |
| ROBER | ode23s | 1e-3 | 0.00728 | 0.00108 (ode23s) | failed (Radau) | yes | yes |
| ROBER | ode23s | 1e-6 | 0.00198 | 0.00106 (ode23s) | 7.44e-05 (Radau) | yes | yes |
| ROBER | ode23s | 1e-9 | 0.00031 | 0.000286 (ode23s) | 4.04e-07 (Radau) | yes | yes |
| ROBER1e5 | ode15s | 1e-3 | 0.00189 | failed (ode15s) | failed (BDF) | no peer | yes |
| ROBER1e5 | ode15s | 1e-6 | 9.47e-06 | 1.22e-05 (ode15s) | 1.58e-05 (BDF) | yes | yes |
| ROBER1e5 | ode15s | 1e-9 | 9.78e-09 | 1.31e-07 (ode15s) | 4.97e-08 (BDF) | yes | yes |
| ROBER1e5 | ode23s | 1e-3 | 0.0138 | 0.00159 (ode23s) | failed (Radau) | yes | yes |
| ROBER1e5 | ode23s | 1e-6 | 0.000176 | 0.00015 (ode23s) | 4.37e-07 (Radau) | yes | yes |
| ROBER1e5 | ode23s | 1e-9 | 1.74e-06 | 1.07e-06 (ode23s) | 4.39e-10 (Radau) | yes | yes |
| E5scaled | ode15s | 1e-3 | 1.42e+03 | failed (ode15s) | 1.98e+04 (BDF) | yes | yes |
| E5scaled | ode15s | 1e-6 | 1.48e-06 | failed (ode15s) | 3.18e-05 (BDF) | yes | yes |
| E5scaled | ode15s | 1e-9 | 3.69e-08 | failed (ode15s) | 4.53e-07 (BDF) | yes | yes |
| E5scaled | ode23s | 1e-3 | 0.143 | 0.0438 (ode23s) | 1.12e+05 (Radau) | yes | yes |
| E5scaled | ode23s | 1e-6 | 2.41e-05 | 1.88e-05 (ode23s) | 1.05e-05 (Radau) | yes | yes |
| E5scaled | ode23s | 1e-9 | 3.15e-07 | - (ode23s) | 4.44e-08 (Radau) | no peer | yes |
| E5 | ode15s | 1e-3 | 31.9 | failed (ode15s) | 2.05e+03 (BDF) | yes | yes |
| E5 | ode15s | 1e-6 | 1.31e-06 | failed (ode15s) | 3.31e-05 (BDF) | yes | yes |
| E5 | ode15s | 1e-9 | 7.86e-08 | failed (ode15s) | 2.66e-07 (BDF) | yes | yes |
| E5 | ode23s | 1e-3 | 0.0451 | 0.149 (ode23s) | 3.29e+04 (Radau) | yes | yes |
| E5 | ode23s | 1e-6 | 2.09e-05 | 1.85e-05 (ode23s) | 7.24e-06 (Radau) | yes | yes |
| E5 | ode23s | 1e-9 | 1.99e-05 | - (ode23s) | 7.92e-08 (Radau) | no peer | yes |
| HIRES | ode45 | 1e-3 | 0.125 | 0.224 (ode45) | 1.18 (RK45) | yes | yes |
| HIRES | ode45 | 1e-6 | 0.000187 | 0.000212 (ode45) | 0.000374 (RK45) | yes | yes |
| HIRES | ode45 | 1e-9 | 1.7e-07 | 2.15e-07 (ode45) | 3.24e-07 (RK45) | yes | yes |
| HIRES | ode23 | 1e-3 | 0.176 | 0.163 (ode23) | 0.587 (RK23) | yes | yes |
| HIRES | ode23 | 1e-6 | 0.000174 | 0.000161 (ode23) | 0.000573 (RK23) | yes | yes |
| HIRES | ode23 | 1e-9 | 8.43e-07 | 7e-07 (ode23) | 1.41e-06 (RK23) | yes | yes |
| HIRES | ode15s | 1e-3 | 0.0127 | 0.161 (ode15s) | 0.00813 (BDF) | yes | yes |
| HIRES | ode15s | 1e-6 | 2.63e-05 | 0.000971 (ode15s) | 6.35e-05 (BDF) | yes | yes |
| HIRES | ode15s | 1e-9 | 3.89e-08 | failed (ode15s) | 3.09e-07 (BDF) | yes | yes |
| HIRES | ode23s | 1e-3 | 0.00374 | 0.00547 (ode23s) | 0.00945 (Radau) | yes | yes |
| HIRES | ode23s | 1e-6 | 6.77e-05 | 5.36e-05 (ode23s) | 1.61e-06 (Radau) | yes | yes |
| HIRES | ode23s | 1e-9 | 7.11e-07 | 6.41e-07 (ode23s) | 2.4e-08 (Radau) | yes | yes |
| HIRES | ode113 | 1e-3 | 0.089 | n/a (-) | 0.0921 (Adams) | yes | yes |
| HIRES | ode113 | 1e-6 | 0.000147 | n/a (-) | 0.000184 (Adams) | yes | yes |
| HIRES | ode113 | 1e-9 | 2.34e-06 | n/a (-) | 4.37e-06 (Adams) | yes | yes |
| OREGO | ode45 | 1e-3 | 0.000128 | 0.000311 (ode45) | 0.000637 (RK45) | yes | yes |
| OREGO | ode45 | 1e-6 | 1.24e-07 | 1.37e-07 (ode45) | 2.13e-07 (RK45) | yes | yes |
| OREGO | ode45 | 1e-9 | 9.64e-11 | 2.74e-11 (ode45) | 5.23e-11 (RK45) | yes | yes |
| OREGO | ode23 | 1e-3 | 0.00085 | 0.000749 (ode23) | 0.00138 (RK23) | yes | yes |
| OREGO | ode23 | 1e-6 | 1.11e-06 | 9.26e-07 (ode23) | 3.04e-06 (RK23) | yes | yes |
| OREGO | ode23 | 1e-9 | 2.11e-09 | 1.67e-09 (ode23) | 5.71e-09 (RK23) | yes | yes |
| OREGO | ode15s | 1e-3 | 0.00989 | 0.0212 (ode15s) | 0.0356 (BDF) | yes | yes |
| OREGO | ode15s | 1e-6 | 6.29e-05 | 0.000215 (ode15s) | 6.3e-05 (BDF) | yes | yes |
| OREGO | ode15s | 1e-9 | 8.03e-08 | failed (ode15s) | 7.45e-07 (BDF) | yes | yes |
| OREGO | ode23s | 1e-3 | 0.0361 | 0.0329 (ode23s) | 0.00016 (Radau) | yes | yes |
| OREGO | ode23s | 1e-6 | 0.000556 | 0.000231 (ode23s) | 2.15e-07 (Radau) | yes | yes |
| OREGO | ode23s | 1e-9 | 1.06e-06 | 5.28e-07 (ode23s) | 1.54e-10 (Radau) | yes | yes |
| OREGO | ode113 | 1e-3 | 0.00592 | n/a (-) | 0.00636 (Adams) | yes | yes |
| OREGO | ode113 | 1e-6 | 0.0022 | n/a (-) | 0.00243 (Adams) | yes | yes |
| OREGO | ode113 | 1e-9 | 9.14e-05 | n/a (-) | 0.000153 (Adams) | yes | yes |
| Brusselator | ode45 | 1e-3 | 0.00132 | 0.000715 (ode45) | 0.00318 (RK45) | yes | yes |
| Brusselator | ode45 | 1e-6 | 1.11e-06 | 8.46e-07 (ode45) | 3.34e-06 (RK45) | yes | yes |
| Brusselator | ode45 | 1e-9 | 1.5e-09 | 1.84e-09 (ode45) | 3.74e-09 (RK45) | yes | yes |
| Brusselator | ode23 | 1e-3 | 0.00124 | 0.000914 (ode23) | 0.00598 (RK23) | yes | yes |
| Brusselator | ode23 | 1e-6 | 4.07e-06 | 2.51e-06 (ode23) | 1.16e-05 (RK23) | yes | yes |
| Brusselator | ode23 | 1e-9 | 6.08e-09 | 3.28e-09 (ode23) | 2.29e-08 (RK23) | yes | yes |
| Brusselator | ode15s | 1e-3 | 0.00293 | 0.00406 (ode15s) | 0.00479 (BDF) | yes | yes |
| Brusselator | ode15s | 1e-6 | 1.03e-05 | 1.25e-05 (ode15s) | 2.4e-05 (BDF) | yes | yes |
| Brusselator | ode15s | 1e-9 | 1.17e-08 | 1.01e-07 (ode15s) | 7.65e-08 (BDF) | yes | yes |
| Brusselator | ode23s | 1e-3 | 0.00167 | 0.00148 (ode23s) | 3.87e-05 (Radau) | yes | yes |
| Brusselator | ode23s | 1e-6 | 0.000219 | 0.000128 (ode23s) | 3.64e-07 (Radau) | yes | yes |
| Brusselator | ode23s | 1e-9 | 2.17e-06 | 1.27e-06 (ode23s) | 2.29e-10 (Radau) | yes | yes |
| Brusselator | ode113 | 1e-3 | 0.00329 | n/a (-) | 0.00775 (Adams) | yes | yes |
| Brusselator | ode113 | 1e-6 | 6.92e-06 | n/a (-) | 6.91e-06 (Adams) | yes | yes |
| Brusselator | ode113 | 1e-9 | 1.74e-08 | n/a (-) | 2.22e-07 (Adams) | yes | yes |
| Kepler | ode45 | 1e-3 | 1.73 | 1.95 (ode45) | 1.98 (RK45) | yes | yes |
| Kepler | ode45 | 1e-6 | 0.00234 | 0.00104 (ode45) | 0.00631 (RK45) | yes | yes |
| Kepler | ode45 | 1e-9 | 1.18e-06 | 1.09e-06 (ode45) | 5.24e-06 (RK45) | yes | yes |
| Kepler | ode23 | 1e-3 | 1.71 | 1.79 (ode23) | 1.92 (RK23) | yes | yes |
| Kepler | ode23 | 1e-6 | 0.00228 | 0.00141 (ode23) | 0.0077 (RK23) | yes | yes |
| Kepler | ode23 | 1e-9 | 2.32e-06 | 1.43e-06 (ode23) | 7.71e-06 (RK23) | yes | yes |
| Kepler | ode15s | 1e-3 | 1.84 | 1.96 (ode15s) | 1.85 (BDF) | yes | yes |
| Kepler | ode15s | 1e-6 | 0.033 | 0.0707 (ode15s) | 0.0825 (BDF) | yes | yes |
| Kepler | ode15s | 1e-9 | 1.51e-05 | failed (ode15s) | 0.000121 (BDF) | yes | yes |
| Kepler | ode23s | 1e-3 | 1.9 | 1.69 (ode23s) | 0.756 (Radau) | yes | yes |
| Kepler | ode23s | 1e-6 | 0.191 | 0.117 (ode23s) | 8.47e-05 (Radau) | yes | yes |
| Kepler | ode23s | 1e-9 | 0.00168 | 0.00108 (ode23s) | 1.66e-08 (Radau) | yes | yes |
| Kepler | ode113 | 1e-3 | 1.67 | n/a (-) | 1.69 (Adams) | yes | yes |
| Kepler | ode113 | 1e-6 | 0.00675 | n/a (-) | 0.00562 (Adams) | yes | yes |
| Kepler | ode113 | 1e-9 | 3.08e-05 | n/a (-) | 2.38e-05 (Adams) | yes | yes |
| Lorenz | ode45 | 1e-3 | 0.0154 | 0.0113 (ode45) | 0.0176 (RK45) | yes | yes |
| Lorenz | ode45 | 1e-6 | 2.91e-05 | 3.55e-05 (ode45) | 8.01e-05 (RK45) | yes | yes |
| Lorenz | ode45 | 1e-9 | 2.96e-08 | 3.85e-08 (ode45) | 9.03e-08 (RK45) | yes | yes |
| Lorenz | ode23 | 1e-3 | 0.17 | 0.153 (ode23) | 0.23 (RK23) | yes | yes |
| Lorenz | ode23 | 1e-6 | 0.000248 | 0.000207 (ode23) | 0.000609 (RK23) | yes | yes |
| Lorenz | ode23 | 1e-9 | 2.47e-07 | 2.06e-07 (ode23) | 6.06e-07 (RK23) | yes | yes |
| Lorenz | ode15s | 1e-3 | 0.343 | 0.0713 (ode15s) | 0.455 (BDF) | yes | yes |
| Lorenz | ode15s | 1e-6 | 2.75e-05 | 0.000338 (ode15s) | 8e-05 (BDF) | yes | yes |
| Lorenz | ode15s | 1e-9 | 5.25e-08 | failed (ode15s) | 8.09e-08 (BDF) | yes | yes |
| Lorenz | ode23s | 1e-3 | 0.105 | 0.084 (ode23s) | 0.00305 (Radau) | yes | yes |
| Lorenz | ode23s | 1e-6 | 0.00112 | 0.000851 (ode23s) | 7.25e-07 (Radau) | yes | yes |
| Lorenz | ode23s | 1e-9 | 1.12e-05 | 8.49e-06 (ode23s) | 1.62e-10 (Radau) | yes | yes |
| Lorenz | ode113 | 1e-3 | 0.333 | n/a (-) | 0.361 (Adams) | yes | yes |
| Lorenz | ode113 | 1e-6 | 3.02e-05 | n/a (-) | 2.7e-05 (Adams) | yes | yes |
| Lorenz | ode113 | 1e-9 | 5.25e-09 | n/a (-) | 4.36e-08 (Adams) | yes | yes |
"""
import os
import subprocess
import sys
import time

import numpy as np
from scipy.integrate import ode, solve_ivp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from problems import PROBLEMS, error, grid  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOLERANCES = [1e-3, 1e-6, 1e-9]
LIMIT = 30.0
# VODE's Adams on OREGO takes about 50 s: it is the only same-method peer of ode113.
LIMITS = {"Adams": 120.0}
PEERS = [("octave", m) for m in ("ode45", "ode23", "ode15s", "ode23s")] + \
        [("scipy", m) for m in ("RK45", "RK23", "BDF", "LSODA", "Radau", "Adams")]
# Explicit methods and Adams on ROBER and E5 would need billions of steps (the benchmark skips
# them too).
STIFF_ONLY = {"ROBER", "ROBER1e5", "E5", "E5scaled"}
NONSTIFF = {"ode45", "ode23", "RK45", "RK23", "Adams"}


def vode_adams_run(name, tol):
    """VODE's variable-order Adams methods with functional iteration, as CVODE's (ode113's)."""
    rhs, y0, dt, end, absTol, _ = PROBLEMS[name]
    T = grid(name)
    solver = ode(rhs).set_integrator("vode", method="adams", with_jacobian=False, order=12,
                                     atol=absTol or tol, rtol=tol, max_step=dt, nsteps=10**8)
    solver.set_initial_value(np.asarray(y0, float), 0.0)
    Y = [np.asarray(y0, float)]
    for t in T[1:]:
        Y.append(solver.integrate(t).copy())
        if not solver.successful():
            raise RuntimeError(f"VODE stopped before t = {t}")
    return T, np.array(Y), 0


def scipy_run(name, method, tol):
    if method == "Adams":
        return vode_adams_run(name, tol)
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
                              name, method, repr(tol)], capture_output=True, text=True, check=True,
                             cwd="/tmp")  # where Octave leaves its octave-workspace after an error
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
            if name in STIFF_ONLY and method in NONSTIFF:
                continue
            for tol in TOLERANCES:
                start = time.time()
                # A session of its own, so that a run over the limit ends with its octave-cli.
                run = subprocess.Popen([sys.executable, __file__, "--child", peer, name, method, repr(tol)],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                       start_new_session=True)
                try:
                    stdout, _ = run.communicate(timeout=LIMITS.get(method, LIMIT))
                    result = stdout.split()[0] if run.returncode == 0 else "failed"
                except subprocess.TimeoutExpired:
                    os.killpg(run.pid, 9)
                    run.wait()
                    result = "-"
                print(f"{name:12s} {peer:7s} {method:7s} {tol:<6.0e} {result:>10s} {time.time() - start:8.1f}",
                      flush=True)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]))
    else:
        main(sys.argv[1:] or list(PROBLEMS))
