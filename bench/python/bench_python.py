"""What the Python module costs on top of the C++ library, measured in one
process: each call timed from Python and the same call timed in C++ inside the
module lindhard_testing (time_*), so both see the same build and machine.

  - scalar chi0 (L = 8, one Matsubara frequency) and a 16-point transform:
    the per-call overhead of the module, in microseconds;
  - the full-zone chi0 grid for L >= 32: Python and C++ side by side, which
    should agree to the noise of the measurement (the module adds a handful of
    microseconds to a computation of milliseconds or more);
  - lindhard.fft beside numpy.fft.fft on one array, called again and again
    (both keep the plans of their last shapes), at a power of two, a length of
    small factors and primes (Bluestein's route).

Not part of `make test`. Run from the source tree after building the targets
lindhard_python and lindhard_python_testing (a build with the tests; the
installed package has no timings):
    PYTHONPATH=build/python /usr/bin/python3 bench/python/bench_python.py [--threads N]
"""

import argparse
import sys
import timeit

import numpy as np

import lindhard

try:
    import lindhard_testing as timing
except ImportError:
    sys.exit("bench_python.py: lindhard_testing is not importable; build the target lindhard_python_testing"
             " (configured with -DLINDHARD_BUILD_TESTS=ON) and put its folder on PYTHONPATH")


def best_per_call(statement, number, repeat=7):
    """Seconds per call, the best of several runs (the least disturbed one)."""
    return min(timeit.repeat(statement, number=number, repeat=repeat)) / number


def best_cpp(function, *arguments, repeat=7):
    return min(function(*arguments) for _ in range(repeat))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--threads", type=int, default=1, help="grid threads (default 1)")
    args = parser.parse_args()

    model = lindhard.Model()
    nu1 = 2j * np.pi / model.beta
    q0, z0 = np.array(np.pi), np.array(nu1)
    print("per-call overhead (best of 7 runs)")
    print(f"{'call':<42} {'Python us':>10} {'C++ us':>10} {'overhead us':>12}")

    rows = [
        ("chi0(pi, pi, i nu_1), Python floats", lambda: model.chi0(np.pi, np.pi, nu1), 20000,
         lambda: best_cpp(timing.time_chi0, model._p, np.pi, np.pi, nu1, 200000)),
        ("chi0 on 0-d arrays (the array path)", lambda: model.chi0(q0, q0, z0), 20000,
         lambda: best_cpp(timing.time_chi0, model._p, np.pi, np.pi, nu1, 200000)),
    ]
    values = np.arange(16) + 0.5j
    rows.append(("fourier_16(a, -1)", lambda: lindhard.fourier_16(values, -1), 20000,
                 lambda: best_cpp(timing.time_fourier_16, 200000)))
    for name, call, number, cpp in rows:
        python_us = best_per_call(call, number) * 1e6
        cpp_us = cpp() * 1e6
        print(f"{name:<42} {python_us:>10.3f} {cpp_us:>10.3f} {python_us - cpp_us:>12.3f}")

    print()
    print(f"full-zone chi0 at i nu_1, {args.threads} thread(s): best of interleaved runs")
    print(f"{'L':>4} {'runs':>5} {'Python ms':>10} {'C++ ms':>10} {'median of pairwise differences':>31}")
    for size, runs in ((32, 60), (64, 16), (128, 4)):
        m = lindhard.Model(lattice_size=size, beta=2.0)
        z = 2j * np.pi / m.beta
        python_s, cpp_s = [], []
        # Alternating the two, so that a disturbance (other work on the
        # machine, a frequency change) hits both alike; each pair gives one
        # difference, and their median is robust to the odd disturbed run.
        for _ in range(runs):
            python_s.append(best_per_call(lambda: m.chi0_grid(z, threads=args.threads), 1, repeat=1))
            cpp_s.append(timing.time_grid(m._p, z, args.threads, 1))
        differences = [(p - c) / c for p, c in zip(python_s, cpp_s)]
        print(
            f"{size:>4} {runs:>5} {min(python_s) * 1e3:>10.3f} {min(cpp_s) * 1e3:>10.3f}"
            f" {100 * float(np.median(differences)):>30.2f}%"
        )

    print()
    print("repeated 1D transforms of one array, best of 7 runs")
    print(f"{'n':>6} {'lindhard.fft us':>16} {'numpy.fft.fft us':>17}")
    rng = np.random.default_rng(7)
    for n in (1024, 1000, 1009, 10007):
        a = rng.standard_normal(n) + 1j * rng.standard_normal(n)
        number = max(20, 200000 // n)
        ours = best_per_call(lambda: lindhard.fft(a), number) * 1e6
        theirs = best_per_call(lambda: np.fft.fft(a), number) * 1e6
        print(f"{n:>6} {ours:>16.2f} {theirs:>17.2f}")


if __name__ == "__main__":
    main()
