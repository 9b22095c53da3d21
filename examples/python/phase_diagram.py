"""The phase diagram of the RPA spin channel: the ordering temperature T*(U),
below which the paramagnet is unstable (U max_q chi0(q, 0; T) = 1), at half
filling and at a lower filling held fixed at every temperature, on a 16 x 16
lattice. A line joins only points of one kind of ordering vector q* (q = 0,
(pi, pi) or incommensurate), each such branch labelled by its q*; the q = 0
branch, with T* proportional to U, comes from the few levels at the Fermi
level of the finite lattice.

Usage: phase_diagram.py OUTPUT_FOLDER   (writes OUTPUT_FOLDER/phase_diagram_python.png)
Needs the lindhard package (PYTHONPATH=<build>/python) and matplotlib.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the backend)
from matplotlib.lines import Line2D  # noqa: E402
import numpy as np  # noqa: E402

import lindhard  # noqa: E402


def curve(model, density, interactions):
    temperatures, vectors = [], []
    for u in interactions:
        found = model.ordering_temperature(hubbard_u=u, density=density)
        temperatures.append(np.nan if found is None else found[0])
        vectors.append(None if found is None else found[1])
    return np.array(temperatures), vectors


def folded(q):
    """q* with each component in [0, pi]: q and -q are one order."""
    return tuple(abs(np.angle(np.exp(1j * c))) for c in q)


def kind(q):
    x, y = folded(q)
    if np.isclose(x, 0) and np.isclose(y, 0):
        return "zero"
    if np.isclose(x, np.pi) and np.isclose(y, np.pi):
        return "pi"
    return "incommensurate"


def branches(vectors):
    """Runs of consecutive points with the same kind of q*, as index lists: a
    line joins points of one run only, never a jump from one order to another."""
    runs = []
    for i, q in enumerate(vectors):
        if q is None:
            continue
        if runs and runs[-1][-1] == i - 1 and kind(vectors[i - 1]) == kind(q):
            runs[-1].append(i)
        else:
            runs.append([i])
    return runs


def component(values):
    lo, hi = min(values) / np.pi, max(values) / np.pi
    name = {0.0: "0", 1.0: "π"}
    if np.isclose(lo, hi):
        return name.get(round(lo, 6), f"{lo:.2f}π")
    return f"{lo:.2f}–{hi:.2f}π"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)

    model = lindhard.Model(lattice_size=16, energy_offset=0.0)  # t = -1, t' = 0: the band centre at 0
    interactions = np.linspace(0.25, 4.0, 31)
    fig, ax = plt.subplots(figsize=(6.4, 4.6))
    # T* spans three decades; on a linear axis the low branches lie on the U axis.
    ax.set_yscale("log")
    markers = {"pi": "o", "incommensurate": "s", "zero": "^"}
    legend = []
    for density, label, colour, below in ((0.5, "half filling, n = 0.5", "C0", False),
                                          (0.35, "n = 0.35", "C1", True)):
        temperatures, vectors = curve(model, density, interactions)
        legend.append(Line2D([], [], color=colour, label=label))
        for run in branches(vectors):
            qs = [folded(vectors[i]) for i in run]
            ax.plot(interactions[run], temperatures[run], "-", marker=markers[kind(vectors[run[0]])],
                    markersize=3.5, color=colour)
            middle = run[len(run) // 2]
            text = f"q* = ({component([q[0] for q in qs])}, {component([q[1] for q in qs])})"
            ax.annotate(text, (interactions[middle], temperatures[middle]), fontsize=8, color=colour,
                        xytext=(6, -12) if below else (-6, 8), textcoords="offset points",
                        ha="left" if below else "right")
    ax.set_xlim(0, 4.5)
    ax.set_ylim(5e-4, 2)
    ax.set_xlabel("U / |t|")
    ax.set_ylabel("T* / |t|")
    ax.set_title("RPA ordering temperature, 16 × 16 lattice (U χ0(q*, 0) = 1)")
    ax.legend(handles=legend, loc="upper left")
    ax.grid(alpha=0.3)
    fig.tight_layout()
    out = folder / "phase_diagram_python.png"
    fig.savefig(out, dpi=120)
    print(out)


if __name__ == "__main__":
    main()
