"""The phase diagram of the RPA spin channel: the ordering temperature T*(U),
below which the paramagnet is unstable (U max_q chi0(q, 0; T) = 1), at half
filling and at a lower filling held fixed at every temperature, on a 16 x 16
lattice. Marks where the ordering wave vector q* changes.

Usage: phase_diagram.py OUTPUT_FOLDER   (writes OUTPUT_FOLDER/phase_diagram_python.png)
Needs the lindhard package (PYTHONPATH=<build>/python) and matplotlib.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the backend)
import numpy as np  # noqa: E402

import lindhard  # noqa: E402


def curve(model, density, interactions):
    temperatures, vectors = [], []
    for u in interactions:
        found = model.ordering_temperature(hubbard_u=u, density=density)
        temperatures.append(np.nan if found is None else found[0])
        vectors.append(None if found is None else found[1])
    return np.array(temperatures), vectors


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)

    model = lindhard.Model(lattice_size=16, energy_offset=0.0)  # t = -1, t' = 0: the band centre at 0
    interactions = np.linspace(0.25, 4.0, 31)
    fig, ax = plt.subplots(figsize=(6, 4.2))
    for density, label in ((0.5, "half filling, n = 0.5"), (0.35, "n = 0.35")):
        temperatures, vectors = curve(model, density, interactions)
        ax.plot(interactions, temperatures, "o-", markersize=3, label=label)
        for u, t, q, previous in zip(interactions[1:], temperatures[1:], vectors[1:], vectors[:-1]):
            if q is not None and q != previous:
                ax.annotate(f"q* = ({q[0] / np.pi:.2f}, {q[1] / np.pi:.2f})π", (u, t), fontsize=7,
                            xytext=(4, -10), textcoords="offset points")
    ax.set_xlabel("U / |t|")
    ax.set_ylabel("T* / |t|")
    ax.set_title("RPA ordering temperature, 16 × 16 lattice (U χ0(q*, 0) = 1)")
    ax.legend()
    ax.grid(alpha=0.3)
    fig.tight_layout()
    out = folder / "phase_diagram_python.png"
    fig.savefig(out, dpi=120)
    print(out)


if __name__ == "__main__":
    main()
