"""lindhard-rpa SUBCOMMAND -o FILE.npz / FILE.h5 against lindhard.save's
layout (docs/formats.md): lindhard.load reads what the command line writes,
every member the Python builder makes is there with the library's bits, the
metadata agree, the bytes do not depend on the thread count, and a band table
travels with its SHA-256, which hashlib confirms."""

import hashlib
import json
import os
import subprocess
import zipfile

import numpy as np
import pytest

import lindhard
from support import same_bits

PROGRAM = os.environ.get("LINDHARD_RPA")
pytestmark = pytest.mark.skipif(not PROGRAM, reason="LINDHARD_RPA names no lindhard-rpa (set by ctest)")
SUFFIXES = [".npz", ".h5"]

L, BETA = 6, 3.1
SQUARE = lindhard.Model(lattice_size=L, beta=BETA, hubbard_u=1.7, next_hopping=-0.2)
PADE = SQUARE.replace(hubbard_u=2.0)  # pade takes no U: the default's
W = -8.0 + 16.0 * np.arange(5) / 4 + 0.05j  # pade's --points 5 over its default window


def _hdf5_ok(suffix, tmp_path):
    if suffix != ".h5":
        return
    pytest.importorskip("h5py")
    probe = tmp_path / "probe.h5"
    run = subprocess.run([PROGRAM, "instability", "-L", "4", "-o", str(probe)], capture_output=True, text=True)
    if run.returncode == 2 and "writes no HDF5" in run.stderr:
        pytest.skip("this lindhard-rpa was built without HDF5")


def _written(tmp_path, suffix, arguments, name="result"):
    path = tmp_path / f"{name}{suffix}"
    subprocess.run([PROGRAM, *arguments, "-o", str(path)], check=True)
    return path


CASES = [
    ("instability", ["instability", "-L", "6", "--beta", "3.1", "-U", "1.7", "--next-hopping", "-0.2"],
     lambda: lindhard.instability_result(SQUARE)),
    ("ordering_temperature", ["ordering-temperature", "-L", "6", "--next-hopping", "-0.2", "-U", "1.7,0.01,2.5",
                              "--t-min", "0.05"],
     lambda: lindhard.ordering_temperature_result(SQUARE.replace(beta=1.0), hubbard_u=[1.7, 0.01, 2.5], minimum_temperature=0.05)),
    ("continuation", ["pade", "-L", "6", "--beta", "3.1", "--next-hopping", "-0.2", "--points", "5",
                      "--fit-points", "6", "--precision", "64"],
     lambda: lindhard.continued_result(PADE, np.pi, np.pi, W, n_points=6, precision=64)),
    ("continuation-nevanlinna", ["pade", "-L", "6", "--beta", "3.1", "--next-hopping", "-0.2", "--points", "5",
                                 "--fit-points", "5", "--precision", "64", "--method", "nevanlinna"],
     lambda: lindhard.continued_result(PADE, np.pi, np.pi, W, n_points=5, precision=64, method="nevanlinna")),
    ("bubble", ["bubble", "-L", "6", "--beta", "3.1", "-U", "1.7", "--next-hopping", "-0.2", "--matsubara", "0,3,-2"],
     lambda: lindhard.bubble_result(SQUARE, [0, 3, -2])),
    ("tpsc", ["tpsc", "-L", "6", "--beta", "3.1", "--next-hopping", "-0.2", "-U", "1.7,1", "--density", "0.45"],
     lambda: lindhard.tpsc_result(SQUARE, hubbard_u=[1.7, 1.0], density=0.9)),
]


@pytest.mark.parametrize("suffix", SUFFIXES)
@pytest.mark.parametrize("name, arguments, build", CASES, ids=[c[0] for c in CASES])
def test_the_command_line_writes_what_lindhard_save_does(tmp_path, suffix, name, arguments, build):
    _hdf5_ok(suffix, tmp_path)
    path = _written(tmp_path, suffix, arguments)
    if suffix == ".npz":
        with zipfile.ZipFile(path) as archive:
            assert archive.testzip() is None  # every member's CRC-32
    read = lindhard.load(path)
    expected = build()
    assert sorted(read) == sorted(expected)
    for member in expected:
        assert same_bits(read[member], np.asarray(expected[member])), member
    # Every key Python records, the command line records alike (it may add
    # its own: the command, --scan-points, --delta).
    for key, value in expected.metadata.items():
        if key not in ("command", "density"):
            assert read.metadata[key] == value, key
    assert read.metadata["command"].startswith("lindhard-rpa " + arguments[0])
    assert read.metadata["density"] == pytest.approx(expected.metadata["density"], rel=1e-14)


@pytest.mark.parametrize("suffix", SUFFIXES)
def test_a_bubble_from_the_command_line_evaluates_again(tmp_path, suffix):
    _hdf5_ok(suffix, tmp_path)
    path = _written(tmp_path, suffix, ["bubble", "-L", "6", "--beta", "3.1", "-U", "1.7", "--next-hopping", "-0.2"])
    kept = lindhard.load(path).bubble()
    bubble = SQUARE.bubble()
    assert same_bits(kept.chi_spin([7, -11]), bubble.chi_spin([7, -11]))
    assert same_bits(kept.tau(0.4), bubble.tau(0.4))


@pytest.mark.parametrize("suffix", SUFFIXES)
@pytest.mark.parametrize("arguments", [["grid", "-L", "10", "--beta", "3.1", "--matsubara", "0,1,5"],
                                       ["bubble", "-L", "10", "--beta", "3.1", "--matsubara", "0,4"]],
                         ids=["grid", "bubble"])
def test_the_bytes_do_not_depend_on_the_thread_count(tmp_path, suffix, arguments):
    _hdf5_ok(suffix, tmp_path)
    files = [_written(tmp_path, suffix, [*arguments, "--threads", str(t)], f"t{t}").read_bytes() for t in (1, 2, 3)]
    assert files[0] == files[1] == files[2]


# Extents whose tables end at every place of SHA-256's 64-byte blocks that
# matters: on a block's end (16 values), past the 56 bytes that leave no room
# for the length (15), short of them (6), and across several blocks.
@pytest.mark.parametrize("suffix", SUFFIXES)
@pytest.mark.parametrize("extents", [(4, 4), (3, 5), (2, 3), (17, 19), (3, 4, 5)])
def test_a_band_table_travels_with_its_sha256(tmp_path, suffix, extents):
    _hdf5_ok(suffix, tmp_path)
    k = [2 * np.pi * np.arange(n) / n for n in extents]
    table = sum(-np.cos(np.meshgrid(*k, indexing="ij")[d]) * (d + 1) for d in range(len(extents)))
    band = tmp_path / "band.npy"
    np.save(band, table)
    path = _written(tmp_path, suffix, ["grid", "--band", str(band), "--beta", "2.2", "-U", "0.7"])
    read = lindhard.load(path)  # which checks the digest against the table
    assert read.metadata["model"]["sha256"] == hashlib.sha256(table.astype("<f8").tobytes()).hexdigest()
    assert same_bits(read["band"], table) and read.metadata["model"]["extents"] == list(extents)
    model = lindhard.Model(band=table, beta=2.2, hubbard_u=0.7)
    assert read.metadata["model"] == lindhard.grid_result(model, 0.0).metadata["model"]
    assert same_bits(read["chi0"][0], model.chi0_grid(0.0))
    for axis, n in enumerate(extents):
        assert same_bits(read[f"momenta_{axis}"], np.arange(n) * (2 * np.pi / n))


def test_hdf5_from_the_command_line_is_what_h5py_reads(tmp_path):
    _hdf5_ok(".h5", tmp_path)
    import h5py

    path = _written(tmp_path, ".h5", ["grid", "-L", "6", "--beta", "3.1", "--matsubara", "0,2", "--omega", "0.3"])
    python = tmp_path / "python.h5"
    lindhard.save(python, lindhard.grid_result(lindhard.Model(lattice_size=6, beta=3.1), [0, 4j * np.pi / 3.1]))
    with h5py.File(path, "r") as data, h5py.File(python, "r") as reference:
        assert same_bits(data["chi0"][()][:2], reference["chi0"][()])
        assert data["chi0"].dtype == reference["chi0"].dtype == np.complex128
        assert data["chi0"].shape == (3, 6, 6) and data["matsubara"][()].tolist() == [0, 2]
        for key in reference.attrs:
            if key not in ("command", "metadata"):
                assert type(data.attrs[key]) is type(reference.attrs[key]), key
        assert data.attrs["conventions.chi0_per_spin"].dtype == bool and data.attrs["conventions.chi0_per_spin"]
        assert json.loads(data.attrs["metadata"])["kind"] == "grid" and data.attrs["delta"] == 0.05

