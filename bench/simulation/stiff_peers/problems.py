"""The test set's equations, output grids and end-point references, for the peer runs.

Same equations, grids and error measures as bench_stiff_set.cpp (see stiff_peers.py)."""
import numpy as np

ROBER_END = np.array([2.083340149701255e-08, 8.333360770334713e-14, 0.999999979166505])
E5_Y2Y3_END = 8.86123352128e-23


def rober(t, y):
    return [-0.04 * y[0] + 1e4 * y[1] * y[2],
            0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] ** 2,
            3e7 * y[1] ** 2]


def e5(scale):
    A, B, CM, C = 7.89e-10, 1.1e7 / scale, 1.13e9 / scale, 1130.0

    def f(t, y):
        d1 = -A * y[0] - B * y[0] * y[2]
        d2 = A * y[0] - CM * y[1] * y[2]
        d4 = B * y[0] * y[2] - C * y[3]
        return [d1, d2, d2 - d4, d4]
    return f


def hires(t, y):
    d = np.empty(8)
    d[0] = -1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007
    d[1] = 1.71 * y[0] - 8.75 * y[1]
    d[2] = -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4]
    d[3] = 8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3]
    d[4] = -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6]
    d[5] = -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6]
    d[6] = 280.0 * y[5] * y[7] - 1.81 * y[6]
    d[7] = -d[6]
    return d


def orego(t, y):
    return [77.27 * (y[1] + y[0] * (1.0 - 8.375e-6 * y[0] - y[1])),
            (y[2] - (1.0 + y[0]) * y[1]) / 77.27,
            0.161 * (y[0] - y[2])]


POINTS = 30


def brusselator(t, y):
    c = 0.02 * (POINTS + 1) ** 2
    u, v = y[0::2], y[1::2]
    ue = np.concatenate(([1.0], u, [1.0]))
    ve = np.concatenate(([3.0], v, [3.0]))
    d = np.empty_like(y)
    d[0::2] = 1.0 + u * u * v - 4.0 * u + c * (ue[:-2] - 2.0 * u + ue[2:])
    d[1::2] = 3.0 * u - u * u * v + c * (ve[:-2] - 2.0 * v + ve[2:])
    return d


def lorenz(t, y):
    return [10.0 * (y[1] - y[0]), y[0] * (28.0 - y[2]) - y[1], y[0] * y[1] - 8.0 / 3.0 * y[2]]


E = 0.9


def kepler_state(t):
    a = t + E * np.sin(t)
    for _ in range(50):
        a = a - (a - E * np.sin(a) - t) / (1.0 - E * np.cos(a))
    rate = 1.0 / (1.0 - E * np.cos(a))
    root = np.sqrt(1.0 - E * E)
    return np.array([np.cos(a) - E, root * np.sin(a), -np.sin(a) * rate, root * np.cos(a) * rate])


def kepler(t, y):
    r3 = (y[0] ** 2 + y[1] ** 2) ** 1.5
    return [y[2], y[3], -y[0] / r3, -y[1] / r3]


def y0_brusselator():
    y = np.empty(2 * POINTS)
    i = np.arange(POINTS)
    y[0::2] = 1.0 + np.sin(2.0 * np.pi * (i + 1.0) / (POINTS + 1.0))
    y[1::2] = 3.0
    return y


# name: (rhs, y0, output step, end, absTol (None: = relTol), error kind)
PROBLEMS = {
    "ROBER": (rober, [1.0, 0.0, 0.0], 1e9, 1e11, None, "rober"),
    "ROBER1e5": (rober, [1.0, 0.0, 0.0], 1e3, 1e5, None, "rows"),
    "E5scaled": (e5(1e22), [1.76e-3 * 1e22, 0, 0, 0], 1e11, 1e13, None, "e5scaled"),
    "E5": (e5(1.0), [1.76e-3, 0, 0, 0], 1e11, 1e13, 1e-30, "e5"),
    "HIRES": (hires, [1, 0, 0, 0, 0, 0, 0, 0.0057], 3.218122, 321.8122, None, "rows"),
    "OREGO": (orego, [1.0, 2.0, 3.0], 3.6, 360.0, None, "rows"),
    "Brusselator": (brusselator, y0_brusselator(), 0.1, 10.0, None, "rows"),
    "Kepler": (kepler, kepler_state(0.0), 0.2, 20.0, None, "kepler"),
    "Lorenz": (lorenz, [1.0, 1.0, 1.0], 0.1, 10.0, None, "rows"),
}


def grid(name):
    _, _, dt, end, _, _ = PROBLEMS[name]
    return dt * np.arange(0, int(round(end / dt)) + 1)


def scaled_row_error(Y, R):
    """Largest error over the rows of each state over that state's largest magnitude."""
    largest = np.abs(R).max(axis=0)
    worst = np.abs(Y - R).max(axis=0)
    return float(np.max(np.where(largest > 0, worst / np.where(largest > 0, largest, 1), worst)))


def error(name, T, Y, reference=None):
    kind = PROBLEMS[name][5]
    if kind == "rober":
        return float(np.max(np.abs(Y[-1] - ROBER_END) / ROBER_END))
    if kind in ("e5", "e5scaled"):
        expected = E5_Y2Y3_END * (1e22 if kind == "e5scaled" else 1.0)
        return abs(0.5 * (Y[-1][1] + Y[-1][2]) - expected) / expected
    if kind == "kepler":
        return scaled_row_error(Y, np.array([kepler_state(t) for t in T]))
    return scaled_row_error(Y, reference)
