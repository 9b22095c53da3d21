#!/usr/bin/env python3
"""The full-zone chi0 grid as a vectorised numpy computation, for comparison
with the C++ grid (bench/bench_model.cpp, BM_susceptibility_grid).

Same model, same tabulated sum: eps(k) and f(eps(k)) on the L x L lattice once,
eps(k + q) read by rolling the table, one complex division per term. For each
row of q (fixed qx) all qy and all k are done at once, so memory stays at
O(L^3) and numpy's loops do all the work.

Run with Debian's interpreter (it has numpy):
    /usr/bin/python3 bench/numpy_grid.py            # L = 16, 32, 64, 128
    /usr/bin/python3 bench/numpy_grid.py 16 32
Prints one line per L with the time and the Lindhard terms per second.
"""
import sys
import time

import numpy as np


def chi0_grid(size, beta, hopping, next_hopping, offset, mu, z):
    m = np.arange(size)
    c = np.cos(2.0 * np.pi * m / size)
    cx, cy = c[:, None], c[None, :]
    e = 2.0 * hopping * (cx + cy) + 4.0 * next_hopping * cx * cy + offset - mu
    f = 1.0 / (np.exp(beta * e) + 1.0)
    out = np.empty((size, size), dtype=np.complex128)
    # Rows of e and f shifted by every qy at once: shape (qy, kx, ky).
    shift = (m[:, None] + m[None, :]) % size
    for a in range(size):
        e_kq = np.roll(e, -a, axis=0)[:, shift].transpose(1, 0, 2)
        f_kq = np.roll(f, -a, axis=0)[:, shift].transpose(1, 0, 2)
        terms = (f_kq - f) / (z - (e_kq - e))
        out[a] = terms.sum(axis=(1, 2)) / (size * size)
    return out


def main():
    sizes = [int(s) for s in sys.argv[1:]] or [16, 32, 64, 128]
    beta = 5.3
    z = 2j * np.pi / beta
    for size in sizes:
        repeats = max(1, int(2e6 // size**4))
        start = time.perf_counter()
        for _ in range(repeats):
            chi0_grid(size, beta, -1.0, -0.3, 3.0, -0.45, z)
        elapsed = (time.perf_counter() - start) / repeats
        print(f"numpy L={size:4d}  {elapsed * 1e3:10.3f} ms  terms_per_second={size**4 / elapsed:.4g}")


if __name__ == "__main__":
    main()
