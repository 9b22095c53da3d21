#!/usr/bin/env python3
"""T*(U) at half filling of the simple cubic lattice, given to the library as
a table of its band, beside the square lattice's (docs/physics.md, "Any
one-band lattice").

Usage: PYTHONPATH=BUILD/python python3 scripts/pictures-any-lattice.py OUT.png [--table]
With --table, also prints the cubic T* at U = 2, 4, 8 for L = 16, 24, 32.
Needs numpy and matplotlib.
"""

import sys

import numpy as np

import lindhard


def simple_cubic(size):
    """eps = -2t (cos kx + cos ky + cos kz), t = 1, on L^3 momenta 2 pi i/L."""
    c = np.cos(2 * np.pi * np.arange(size) / size)
    return -2.0 * (c[:, None, None] + c[None, :, None] + c[None, None, :])


def t_star(model, u):
    found = model.ordering_temperature(hubbard_u=u)
    return np.nan if found is None else found[0]


def main():
    out = sys.argv[1]
    interactions = np.array([1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 12.0])
    # Half filling at mu = 0: both bands are particle-hole symmetric.
    cubic = lindhard.Model(band=simple_cubic(24), beta=1.0, hubbard_u=2.0)
    square = lindhard.Model(lattice_size=64, beta=1.0, hubbard_u=2.0, energy_offset=0.0, chemical_potential=0.0)
    t_cubic = [t_star(cubic, u) for u in interactions]
    t_square = [t_star(square, u) for u in interactions]
    for u, a, b in zip(interactions, t_cubic, t_square):
        print(f"U = {u:5.2f}: T*(cubic 24^3) = {a:.6f}, T*(square 64^2) = {b:.6f}", flush=True)

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(6.4, 4.4))
    ax.plot(interactions, t_square, "o-", label="square lattice, 64 x 64 (built-in band)")
    ax.plot(interactions, t_cubic, "s-", label="simple cubic, 24 x 24 x 24 (band as a table)")
    ax.plot(interactions, interactions / 4, ":", color="gray", label="T = U/4 (no order above)")
    ax.set_xlabel("U / |t|")
    ax.set_ylabel("T* / |t|")
    ax.set_ylim(0, 3.2)
    ax.set_title("RPA ordering temperature at half filling, q* = (pi, pi[, pi])")
    ax.legend(loc="upper left")
    fig.tight_layout()
    fig.savefig(out, dpi=110)

    if "--table" in sys.argv:
        for size in (16, 24, 32):
            model = lindhard.Model(band=simple_cubic(size), beta=1.0, hubbard_u=2.0)
            row = [t_star(model, u) for u in (2.0, 4.0, 8.0)]
            print(f"L = {size}: " + ", ".join(f"{t!r}" for t in row), flush=True)


if __name__ == "__main__":
    main()
