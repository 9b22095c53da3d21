"""Every refusal at the module's boundary: the exception type, and a message
that names the argument and the value. None of them may print, crash or exit."""

import math

import numpy as np
import pytest

import lindhard

model = lindhard.Model()

# (call, exception, parts the message must contain)
CASES = {
    # FFTs
    "fft n 0": (lambda: lindhard.fft(np.zeros(12), 0), ValueError, ["lindhard.fft", "n", "(0)"]),
    "fft length 0": (lambda: lindhard.fft(np.zeros(0), sign=-1), ValueError, ["a", "(0)"]),
    "fft n 2.0": (lambda: lindhard.fft(np.zeros(12), 2.0), TypeError, ["lindhard.fft", "n", "2.0"]),
    "fft axis 1": (lambda: lindhard.fft(np.zeros(12), axis=1), ValueError, ["lindhard.fft", "axis 1", "(12,)"]),
    "fft norm": (lambda: lindhard.fft(np.zeros(12), norm="unit"), ValueError, ["norm", "'unit'"]),
    "fft sign and norm": (lambda: lindhard.fft(np.zeros(8), norm="ortho", sign=1), ValueError, ["sign", "norm"]),
    "fft workers 0": (lambda: lindhard.fft(np.zeros(8), workers=0), ValueError, ["workers", "0"]),
    "fftn s and axes": (lambda: lindhard.fftn(np.zeros((4, 4)), s=[4], axes=[0, 1]), ValueError, ["s", "axes"]),
    "fftn repeated axis": (lambda: lindhard.fftn(np.zeros((4, 4)), axes=[1, 1]), ValueError, ["axis 1", "repeated"]),
    "rfft of complex": (lambda: lindhard.rfft(np.ones(8, dtype=complex)), TypeError, ["a", "complex128", "float64"]),
    "irfft of one value": (lambda: lindhard.irfft(np.ones(1)), ValueError, ["lindhard.irfft", "(0)"]),
    "fft of a scalar": (lambda: lindhard.fft(3.0, sign=-1), ValueError, ["a", "shape ()"]),
    "fft sign 0": (lambda: lindhard.fft(np.zeros(8), sign=0), ValueError, ["sign", "0"]),
    "fft sign 2": (lambda: lindhard.fft(np.zeros(8), sign=2), ValueError, ["sign", "2"]),
    "fft sign 2**70": (lambda: lindhard.fft(np.zeros(8), sign=2**70), ValueError, ["sign", str(2**70)]),
    "fft sign 1.0": (lambda: lindhard.fft(np.zeros(8), sign=1.0), TypeError, ["sign", "1.0"]),
    "fft sign '1'": (lambda: lindhard.fft(np.zeros(8), sign="1"), TypeError, ["sign", "'1'"]),
    "fft of strings": (lambda: lindhard.fft(np.array(["a"] * 8), sign=-1), TypeError, ["a", "<U1", "complex128"]),
    "fft of objects": (lambda: lindhard.fft(np.zeros(8, dtype=object), sign=-1), TypeError, ["a", "object"]),
    "fft of a ragged list": (lambda: lindhard.fft([[1, 2], [3]], sign=-1), ValueError, ["lindhard.fft", "a"]),
    "fft2 of 1-D": (lambda: lindhard.fft2(np.zeros(8), sign=-1), ValueError, ["a", "(8,)"]),
    "fft2 s of one length": (lambda: lindhard.fft2(np.zeros((3, 8)), s=[8]), ValueError, ["s", "1 lengths", "2 axes"]),
    # Fixed-size and lattice transforms
    "fourier_4 shape": (lambda: lindhard.fourier_4(np.zeros(5), 1), ValueError, ["a", "(4,)", "(5,)"]),
    "fourier_16 shape": (lambda: lindhard.fourier_16(np.zeros((4, 4)), 1), ValueError, ["a", "(16,)", "(4, 4)"]),
    "fourier_16 flag": (
        lambda: lindhard.fourier_16(np.zeros(16), 1, divide_by_16=1),
        TypeError,
        ["divide_by_16", "1"],
    ),
    "fourier_8x8 shape": (lambda: lindhard.fourier_8x8(np.zeros(64), 1), ValueError, ["a", "(8, 8)", "(64,)"]),
    "fourier_8x8 sign": (lambda: lindhard.fourier_8x8(np.zeros((8, 8)), 3), ValueError, ["sign", "3"]),
    "lattice 2-D": (lambda: lindhard.lattice_fourier(np.zeros((8, 8)), -1), ValueError, ["a", "(8, 8, n)"]),
    "lattice no slices": (lambda: lindhard.lattice_fourier(np.zeros((8, 8, 0)), -1), ValueError, ["(8, 8, 0)"]),
    "lattice 4 x 8": (lambda: lindhard.lattice_fourier(np.zeros((4, 8, 2)), -1), ValueError, ["(4, 8, 2)"]),
    "lattice of complex strings": (
        lambda: lindhard.lattice_fourier(np.full((8, 8, 1), "1j"), -1),
        TypeError,
        ["a", "<U2"],
    ),
    # Matsubara
    "tau_to_freq length 7": (lambda: lindhard.fermion_tau_to_freq(np.zeros(7)), ValueError, ["a", "8", "(7,)"]),
    "freq_to_tau length 4": (lambda: lindhard.boson_freq_to_tau(np.zeros(4)), ValueError, ["a", "5", "(4,)"]),
    "beta 0": (lambda: lindhard.boson_freq_to_tau(np.zeros(5), beta=0), ValueError, ["beta", "0"]),
    "beta nan": (lambda: lindhard.fermion_freq_to_tau(np.zeros(4), beta=math.nan), ValueError, ["beta", "nan"]),
    "beta -2.5": (lambda: lindhard.fermion_tau_to_freq(np.zeros(8), beta=-2.5), ValueError, ["beta", "-2.5"]),
    "beta '1'": (lambda: lindhard.boson_tau_to_freq(np.zeros(8), beta="1"), TypeError, ["beta", "'1'"]),
    # Model parameters
    "beta 0 in a model": (lambda: lindhard.Model(beta=0), ValueError, ["beta", "0"]),
    "beta -1.5": (lambda: lindhard.Model(beta=-1.5), ValueError, ["beta", "-1.5"]),
    "lattice_size 0": (lambda: lindhard.Model(lattice_size=0), ValueError, ["lattice_size", "0"]),
    "lattice_size 40000": (lambda: lindhard.Model(lattice_size=40000), ValueError, ["lattice_size", "40000"]),
    "lattice_size 2**40": (lambda: lindhard.Model(lattice_size=2**40), ValueError, ["lattice_size", str(2**40)]),
    "lattice_size 8.0": (lambda: lindhard.Model(lattice_size=8.0), TypeError, ["lattice_size", "8.0"]),
    "hubbard_u inf": (lambda: lindhard.Model(hubbard_u=math.inf), ValueError, ["hubbard_u", "inf"]),
    "hopping nan": (lambda: lindhard.Model(hopping=math.nan), ValueError, ["hopping", "nan"]),
    "next_hopping '0.1'": (lambda: lindhard.Model(next_hopping="0.1"), TypeError, ["next_hopping", "'0.1'"]),
    "energy_offset 1j": (lambda: lindhard.Model(energy_offset=1j), TypeError, ["energy_offset", "1j"]),
    "chemical_potential 10**400": (
        lambda: lindhard.Model(chemical_potential=10**400),
        ValueError,
        ["chemical_potential", "1000000"],
    ),
    "unknown parameter": (lambda: lindhard.Model(temperature=1.0), TypeError, ["temperature"]),
    "replace unknown": (lambda: model.replace(temperature=1.0), TypeError, ["temperature"]),
    "density 1": (lambda: lindhard.Model.at_density(1.0), ValueError, ["density = 1 ", "outside (0, 1)"]),
    "density -0.2": (lambda: lindhard.Model.at_density(-0.2), ValueError, ["density = -0.2", "outside (0, 1)"]),
    "density nan": (lambda: lindhard.Model.at_density(math.nan), ValueError, ["density = nan", "outside (0, 1)"]),
    "density 'half'": (lambda: lindhard.Model.at_density("half"), TypeError, ["n", "'half'"]),
    "table density 0": (
        lambda: lindhard.Model(band=np.zeros((2, 2))).at_density(0.0),
        ValueError,
        ["density = 0 ", "outside (0, 1)"],
    ),
    "instability density 1.5": (lambda: model.leading_instability(density=1.5), ValueError, ["density = 1.5", "outside (0, 1)"]),
    "table threads -1": (
        lambda: lindhard.Model(band=np.zeros((4, 4))).chi0_grid(1j, threads=-1),
        ValueError,
        ["threads = -1"],
    ),
    "table threads 1.5": (
        lambda: lindhard.Model(band=np.zeros((4, 4))).leading_instability(threads=1.5),
        TypeError,
        ["threads", "1.5"],
    ),
    "density with mu": (
        lambda: lindhard.Model.at_density(0.5, chemical_potential=1.0),
        TypeError,
        ["chemical_potential"],
    ),
    "density with bad beta": (lambda: lindhard.Model.at_density(0.5, beta=-1.0), ValueError, ["beta", "-1"]),
    # Model methods
    "degenerate 'exact'": (lambda: model.chi0(0, 0, 1j, degenerate="exact"), ValueError, ["degenerate", "'exact'"]),
    "degenerate None": (lambda: model.chi_spin(0, 0, 1j, degenerate=None), TypeError, ["degenerate", "None"]),
    "complex qx": (lambda: model.chi0(1j, 0, 1j), TypeError, ["qx", "complex128", "1j"]),
    "string qy": (lambda: model.chi_charge(0, "y", 1j), TypeError, ["qy", "<U1"]),
    "string in ky": (lambda: model.band_energy(0, [1, "x"]), TypeError, ["ky"]),
    "complex energy": (lambda: model.fermi_function(0.5 + 1j), TypeError, ["e", "complex"]),
    "string z": (lambda: model.green_function(0, 0, "z"), TypeError, ["z", "<U1"]),
    "shapes that do not broadcast": (
        lambda: model.chi0(np.zeros(3), np.zeros(4), 1j),
        ValueError,
        ["qx (3,)", "qy (4,)"],
    ),
    "grid z 2-D": (lambda: model.chi0_grid(np.zeros((2, 2))), ValueError, ["z", "(2, 2)"]),
    "grid complex strings": (lambda: model.chi_spin_grid(["1j"]), TypeError, ["z", "<U2"]),
    "grid threads -1": (lambda: model.chi0_grid(1j, threads=-1), ValueError, ["threads", "-1"]),
    "grid threads 1.5": (lambda: model.chi_charge_grid(1j, threads=1.5), TypeError, ["threads", "1.5"]),
    "grid degenerate": (lambda: model.chi0_grid(0, degenerate="keep"), ValueError, ["degenerate", "'keep'"]),
    "instability threads": (lambda: model.leading_instability(threads=-2), ValueError, ["threads", "-2"]),
    "ordering hubbard_u 'x'": (lambda: model.ordering_temperature(hubbard_u="x"), TypeError, ["hubbard_u", "'x'"]),
    "ordering hubbard_u nan": (lambda: model.ordering_temperature(hubbard_u=math.nan), ValueError, ["hubbard_u", "nan"]),
    "ordering density 1.5": (lambda: model.ordering_temperature(density=1.5), ValueError, ["1.5"]),
    "ordering density 'half'": (lambda: model.ordering_temperature(density="half"), TypeError, ["density", "'half'"]),
    "ordering minimum_temperature 0": (
        lambda: model.ordering_temperature(minimum_temperature=0.0),
        ValueError,
        ["minimum_temperature", "0"],
    ),
}


@pytest.mark.parametrize("name", list(CASES))
def test_refusal(name, capfd):
    call, exception, parts = CASES[name]
    with pytest.raises(exception) as caught:
        call()
    message = str(caught.value)
    for part in parts:
        assert part in message, f"{part!r} not in {message!r}"
    out, err = capfd.readouterr()
    assert out == "" and err == ""
