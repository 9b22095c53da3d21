"""What the module promises beyond its numbers: arguments left unchanged and
read-only arrays accepted, nothing written to the process's streams, and the
interpreter's lock released during long computations."""

import sys
import threading

import numpy as np
import pytest

import lindhard
from support import random_complex, same_bits

TRANSFORMS = [
    ("fft", lambda a: lindhard.fft(a, sign=-1), (4, 16)),
    ("fft2", lambda a: lindhard.fft2(a, sign=1), (8, 4)),
    ("fourier_4", lambda a: lindhard.fourier_4(a, 1), (4,)),
    ("fourier_16", lambda a: lindhard.fourier_16(a, -1, True), (16,)),
    ("fourier_8x8", lambda a: lindhard.fourier_8x8(a, -1), (8, 8)),
    ("lattice_fourier", lambda a: lindhard.lattice_fourier(a, 1), (8, 8, 3)),
    ("fermion_tau_to_freq", lambda a: lindhard.fermion_tau_to_freq(a, 2.5), (8, 8, 8)),
    ("fermion_freq_to_tau", lambda a: lindhard.fermion_freq_to_tau(a, 2.5), (8, 8, 4)),
    ("boson_tau_to_freq", lambda a: lindhard.boson_tau_to_freq(a, 2.5), (8,)),
    ("boson_freq_to_tau", lambda a: lindhard.boson_freq_to_tau(a, 2.5), (3, 5)),
]


@pytest.mark.parametrize("name, transform, shape", TRANSFORMS, ids=[t[0] for t in TRANSFORMS])
def test_transforms_leave_their_argument_unchanged(rng, name, transform, shape):
    a = random_complex(rng, shape)
    keep = a.copy()
    out = transform(a)
    assert same_bits(a, keep)
    assert not np.shares_memory(out, a)
    a.flags.writeable = False
    assert same_bits(transform(a), out)


def test_nothing_reaches_the_process_streams(capfd, rng):
    # Inputs at the edges: non-finite values, huge and tiny numbers, zero-size
    # batches, poles of the Green function.
    odd = np.array([np.nan, np.inf, -np.inf, 1e308, 5e-324, -0.0, 0.0, 1.0]) * (1 + 1j)
    for _, transform, shape in TRANSFORMS:
        transform(np.resize(odd, shape))
    lindhard.fft(np.zeros((0, 8)), sign=-1)
    model = lindhard.Model(lattice_size=6, beta=40.0)
    model.green_function(0.0, 0.0, model.band_energy(0.0, 0.0))
    # The fixed-size transforms above take non-finite values through; the
    # model refuses non-finite momenta and frequencies (ValueError), as
    # quietly, and takes the finite edges.
    with pytest.raises(ValueError, match="not finite"):
        model.chi0(odd.real, 0.5, odd)
    model.chi0(odd.real[3:], 0.5, odd[3:])
    with pytest.raises(ValueError, match="not finite"):
        model.chi_spin_grid([0.0, np.inf, np.nan], degenerate="limit")
    with pytest.warns(RuntimeWarning, match="past its instability"):  # U chi0 > 1 at beta = 40
        model.chi_spin_grid([0.0, 1e308 + 1e308j, 5e-324j], degenerate="limit")
    model.ordering_temperature(hubbard_u=1e-3)
    out, err = capfd.readouterr()
    assert out == "" and err == ""


# Each call must run long enough (tens of milliseconds) for the main thread to
# be scheduled while it runs; the grid's symmetric, vectorised sum needs a
# larger lattice for that than the scalar paths.
LONG_WORK = {
    "grid": lambda: lindhard.Model(lattice_size=192).chi0_grid([1j, 2j], threads=1),
    "chi0 array": lambda: lindhard.Model(lattice_size=200).chi0(np.linspace(0, 3, 64), 0.5, 1j),
    "chi0 scalar": lambda: lindhard.Model(lattice_size=1500).chi0(0.5, 0.5, 1j),
    "instability": lambda: lindhard.Model(lattice_size=192).leading_instability(threads=1),
    "fft batch": lambda: lindhard.fft(np.ones((64, 1 << 14)), sign=-1),
}
if hasattr(lindhard, "pade"):
    LONG_WORK["continued chi0"] = lambda: lindhard.Model(lattice_size=16).continued_chi0(
        np.pi, np.pi, np.linspace(-4, 4, 100) + 0.05j, n_points=32, precision=256
    )


@pytest.mark.parametrize("work", LONG_WORK.values(), ids=LONG_WORK.keys())
def test_long_computations_release_the_lock(work):
    # With a switch interval of 100 s the worker never hands the lock over on
    # its own: the main thread can run while the worker is inside the call
    # only if the call releases it.
    inside = threading.Event()
    done = threading.Event()

    def worker():
        inside.set()
        work()
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100.0)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        inside.wait()
        ran_during_the_call = not done.is_set()
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert ran_during_the_call


MEMORY_CHILD = """
import resource, sys
import lindhard
limit = 3 << 30
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
try:
    lindhard.Model(lattice_size=8192, beta=5.0, energy_offset=0.0).chi0_grid(0.0)
except MemoryError as e:
    print(e)
    sys.exit(0)
sys.exit(3)
"""


@pytest.mark.skipif(not hasattr(__import__("os"), "fork"), reason="sets a resource limit in a child")
def test_a_grid_beyond_the_memory_limit_is_refused_with_its_sizes():
    # 1 GiB of result fits under the 3 GiB limit, the band's tables (about
    # 5 GiB at L = 8192) do not: refused before any work, naming both, not
    # std::bad_alloc once the tables are half built.
    import subprocess
    import sys

    child = subprocess.run([sys.executable, "-c", MEMORY_CHILD], capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, (child.stdout, child.stderr)
    message = child.stdout
    assert "1 frequencies x 8192^2 momenta need 1 GiB for the result and" in message, message
    assert "for the band's tables" in message and "of memory this process may use" in message, message
