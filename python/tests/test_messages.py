"""What a refusal tells a Python caller: the package's function and what was
wrong, never the C++ function that refused (lindhard::tau_to_freq_rows) nor
the internals (std::bad_alloc, a missing Get_rank); and non-finite momenta
and frequencies refused by the model, where they once gave NaN silently."""

import subprocess
import sys
import textwrap

import numpy as np
import pytest

import lindhard

square = lindhard.Model(lattice_size=6, beta=2.3, next_hopping=-0.2, chemical_potential=-0.4)
table = lindhard.Model(band=np.cos(2 * np.pi * np.arange(20) / 20).reshape(4, 5), beta=1.7)

# What no message may contain.
INTERNALS = ("lindhard::", "std::", "_rows", "Get_rank", "object has no attribute")

# (call, exception, the function named first, words of the reason)
LIBRARY_REFUSALS = {
    "tau_to_freq length": (lambda: lindhard.tau_to_freq(np.zeros(7), 1.0), ValueError, "lindhard.tau_to_freq",
                           ["length 7", "power of two"]),
    "freq_to_tau length": (lambda: lindhard.freq_to_tau(np.zeros((2, 12)), 2.0, "boson"), ValueError,
                           "lindhard.freq_to_tau", ["length 12"]),
    "tpsc density": (lambda: square.tpsc(density=3.0), ValueError, "lindhard.Model.tpsc", ["density = 3"]),
    "bubble epsilon": (lambda: square.bubble(epsilon=0.5), ValueError, "lindhard.Model.bubble", ["epsilon"]),
    "grid threads": (lambda: table.chi0_grid(1j, threads=-2), ValueError, "lindhard.Model.chi0_grid",
                     ["threads = -2"]),
    "instability density": (lambda: square.leading_instability(density=1.5), ValueError,
                            "lindhard.Model.leading_instability", ["density = 1.5"]),
    "pade coincident points": (lambda: lindhard.pade([1j, 1j], [1.0, 2.0]), ValueError, "lindhard.pade",
                               ["coincide"]),
    "empty band": (lambda: lindhard.Model(band=np.zeros((0, 3))), ValueError, "lindhard.Model", ["extent 0"]),
    "bubble tau": (lambda: table.bubble(epsilon=1e-6).tau(9.0), ValueError, "lindhard.Bubble.tau", ["tau = 9"]),
}

NOT_A_COMMUNICATOR = {
    "chi0_grid": lambda comm: square.chi0_grid(0.0, comm=comm),
    "chi_spin_grid": lambda comm: table.chi_spin_grid([0.0, 1j], comm=comm),
    "leading_instability": lambda comm: square.leading_instability(comm=comm),
    "ordering_temperature": lambda comm: table.ordering_temperature(hubbard_u=2.0, comm=comm),
}


def clean(message):
    return not any(word in message for word in INTERNALS)


@pytest.mark.parametrize("name", list(LIBRARY_REFUSALS))
def test_library_refusals_name_the_python_function(name, capfd):
    call, exception, function, words = LIBRARY_REFUSALS[name]
    with pytest.raises(exception) as caught:
        call()
    message = str(caught.value)
    assert message.startswith(function + ": "), message
    assert clean(message), message
    for word in words:
        assert word in message, (word, message)
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize("comm", [object(), "COMM_WORLD", 0], ids=["object", "string", "int"])
@pytest.mark.parametrize("name", list(NOT_A_COMMUNICATOR))
def test_a_wrong_communicator_is_a_type_error_saying_what_is_expected(name, comm):
    with pytest.raises(TypeError) as caught:
        NOT_A_COMMUNICATOR[name](comm)
    message = str(caught.value)
    assert message.startswith(f"lindhard.Model.{name}: comm must be an mpi4py communicator"), message
    assert clean(message), message


# An allocation refused by the operating system (a limit on the address
# space below what the band's table needs) is a MemoryError in plain words.
MEMORY_CHILD = textwrap.dedent(
    """
    import resource, sys
    import lindhard
    model = lindhard.Model(lattice_size=1024, beta=5.0)
    used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
    limit = used + (80 << 20)
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    try:
        model.chi0_grid(0.0)
    except MemoryError as e:
        print(e)
        sys.exit(0)
    sys.exit(3)
    """
)


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/statm")
def test_a_refused_allocation_is_a_memory_error_in_plain_words():
    child = subprocess.run([sys.executable, "-c", MEMORY_CHILD], capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, (child.stdout, child.stderr)
    message = child.stdout.strip()
    assert message.startswith("lindhard.Model.chi0_grid: "), message
    assert clean(message) and "bad_alloc" not in message, message
    assert "memory" in message, message


NAN, INF = float("nan"), float("inf")

# Every method of the model taking momenta or frequencies: (call, argument named).
NON_FINITE = {
    "chi0 qx nan": (lambda: square.chi0(NAN, 0.0, 1j), "qx"),
    "chi0 qy inf in an array": (lambda: square.chi0([0.0, 1.0], [0.5, INF], 1j), "qy"),
    "chi0 z nan": (lambda: square.chi0(0.3, 0.2, complex(0.0, NAN)), "z"),
    "chi0 z -inf in an array": (lambda: square.chi0(0.3, 0.2, [1j, -INF]), "z"),
    "chi_spin z inf": (lambda: square.chi_spin(0.0, 0.0, INF), "z"),
    "chi_charge qx -inf": (lambda: square.chi_charge(-INF, 0.0, 0.0), "qx"),
    "band_energy kx nan": (lambda: square.band_energy(NAN, 0.0), "kx"),
    "green_function z nan": (lambda: square.green_function(0.0, 0.0, complex(NAN, 1.0)), "z"),
    "chi0_at z nan": (lambda: table.chi0_at((1, 2), [0.0, NAN]), "z"),
    "chi0_grid z inf": (lambda: square.chi0_grid([0.0, complex(0.0, INF)]), "z"),
    "chi_charge_grid z nan on a table": (lambda: table.chi_charge_grid(NAN), "z"),
    "continued_chi0 qy nan": (lambda: square.continued_chi0(1.0, NAN, [0.5 + 0.1j], n_points=4, precision=53), "qy"),
    "continued_chi0 w inf": (lambda: square.continued_chi0(1.0, 1.0, [INF + 0.1j], n_points=4, precision=53), "w"),
}


@pytest.mark.parametrize("name", list(NON_FINITE))
def test_non_finite_momenta_and_frequencies_are_refused(name, capfd):
    call, argument = NON_FINITE[name]
    with pytest.raises(ValueError) as caught:
        call()
    message = str(caught.value)
    assert message.startswith("lindhard.Model."), message
    assert f"{argument} = " in message and "not finite" in message, message
    assert capfd.readouterr() == ("", "")


def test_the_library_refuses_them_too_below_the_package():
    # The compiled functions the package calls, given a NaN it did not see.
    from lindhard import _core

    z = np.array([0.0, complex(0.0, NAN)])
    with pytest.raises(ValueError, match="not finite"):
        _core.response_grid(square._m, z, _core.Response.bare, _core.DegenerateTerms.limit, 1, None)
    with pytest.raises(ValueError, match="qx = nan is not finite"):
        _core.response_scalar(square._p, NAN, 0.0, 1j, _core.Response.bare, _core.DegenerateTerms.limit)
