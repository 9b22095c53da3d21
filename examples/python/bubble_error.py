"""The bubble's error against its tolerance: the largest deviation of the
certified bubble from the exact zone sum over the certificate's 256 sampled
(q, m), against epsilon, beside the certificate's limit 10 epsilon max|chi0|
and the a-priori bound beta basis_epsilon ||rho||_1 of the Matsubara values.
256 x 256 square lattice, t' = 0.17, mu = 2.63 (offset 3, as the accuracy
table of docs/bubble.md), beta = 10, 50 and 400, one thread.

Usage: bubble_error.py OUTPUT_FOLDER   (writes OUTPUT_FOLDER/bubble_error.png)
Needs the lindhard package (PYTHONPATH=<build>/python) and matplotlib.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the backend)
import numpy as np  # noqa: E402

import lindhard  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    epsilons = np.logspace(-6, -14, 17)
    figure, axes = plt.subplots(figsize=(8, 5.5))
    for beta, colour in ((10.0, "#2b8cbe"), (50.0, "#d94801"), (400.0, "#238b45")):
        model = lindhard.Model(lattice_size=256, beta=beta, next_hopping=0.17, chemical_potential=2.63)
        deviation, limit, bound = [], [], []
        for epsilon in epsilons:
            c = model.bubble(epsilon=epsilon, threads=1, check=False).certificate
            deviation.append(c["max_deviation"])
            limit.append(10 * epsilon * c["max_abs"])
            bound.append(beta * c["bound"])
        axes.loglog(epsilons, deviation, "o-", color=colour, label=f"β = {beta:g}: max |bubble − exact sum|")
        axes.loglog(epsilons, bound, ":", color=colour, label=f"β = {beta:g}: a-priori bound β ε_basis ‖ρ‖₁")
        axes.loglog(epsilons, limit, "-", color=colour, alpha=0.35, lw=4, label=f"β = {beta:g}: limit 10 ε max|χ0|")
    axes.invert_xaxis()
    axes.set_xlabel("tolerance ε")
    axes.set_ylabel("absolute deviation over 256 sampled (q, m)")
    axes.set_title("The certified bubble against the exact zone sum, 256 × 256")
    axes.grid(True, which="major", alpha=0.4)
    axes.legend(fontsize=8, loc="upper right")
    figure.tight_layout()
    figure.savefig(out / "bubble_error.png", dpi=110)


if __name__ == "__main__":
    main()
