"""Result files (docs/formats.md): lindhard-rpa grid -o FILE.npz and
lindhard.save read by numpy directly, against the library's own grids bit for
bit; the same bytes whatever the thread count; lindhard.load round-trips them
and refuses a file of other conventions, naming the field."""

import json
import os
import subprocess
import time

import numpy as np
import pytest

import lindhard
from support import same_bits

PROGRAM = os.environ.get("LINDHARD_RPA")
needs_program = pytest.mark.skipif(not PROGRAM, reason="LINDHARD_RPA names no lindhard-rpa (set by ctest)")


@needs_program
def test_the_command_lines_npz_is_read_by_numpy(tmp_path):
    path = tmp_path / "chi.npz"
    arguments = ["grid", "-L", "6", "--beta", "2.3", "-U", "1.7", "--next-hopping", "0.2", "--matsubara", "0,2"]
    subprocess.run([PROGRAM, *arguments, "--omega", "0.4", "--delta", "0.1", "-o", str(path)], check=True)
    m = lindhard.Model(lattice_size=6, beta=2.3, hubbard_u=1.7, next_hopping=0.2)
    z = np.array([0.0, 4j * np.pi / 2.3, 0.4 + 0.1j])
    with np.load(path, allow_pickle=False) as data:
        assert sorted(data.files) == sorted(
            ["chi0", "chi_spin", "chi_charge", "momenta_0", "momenta_1", "z", "matsubara", "metadata"]
        )
        assert data["chi0"].shape == (3, 6, 6) and data["chi0"].dtype == np.complex128
        assert same_bits(data["z"], z)
        assert same_bits(data["chi0"], m.chi0_grid(z))
        assert same_bits(data["chi_spin"], m.chi_spin_grid(z))
        assert same_bits(data["chi_charge"], m.chi_charge_grid(z))
        assert same_bits(data["momenta_0"], lindhard.grid_momenta(6))
        assert data["matsubara"].tolist() == [0, 2]
        metadata = json.loads(str(data["metadata"]))
    assert metadata["kind"] == "grid" and metadata["version"] == lindhard.__version__
    assert (metadata["beta"], metadata["hubbard_u"], metadata["chemical_potential"]) == (2.3, 1.7, 0.0)
    assert metadata["density"] == m.density()
    assert metadata["model"] == {
        "lattice": "square", "lattice_size": 6, "hopping": -1, "next_hopping": 0.2, "energy_offset": 3,
    }
    assert metadata["conventions"]["chi0_per_spin"] is True
    assert metadata["command"].startswith("lindhard-rpa grid -L 6")
    loaded = lindhard.load(path)
    assert same_bits(loaded["chi0"], m.chi0_grid(z)) and loaded.metadata == metadata


@needs_program
def test_the_bytes_do_not_depend_on_the_thread_count(tmp_path):
    files = []
    for threads in (1, 2, 3):
        path = tmp_path / f"chi{threads}.npz"
        subprocess.run(
            [PROGRAM, "grid", "-L", "10", "--beta", "3.1", "--matsubara", "0,1,5", "--threads", str(threads),
             "-o", str(path)],
            check=True,
        )
        files.append(path.read_bytes())
    assert files[0] == files[1] == files[2]


@pytest.mark.parametrize(
    "model",
    [
        lindhard.Model(lattice_size=8, beta=4.1, hubbard_u=1.3, next_hopping=-0.3, chemical_potential=0.2),
        lindhard.Model(band=np.cos(2 * np.pi * np.arange(5)[:, None] / 5) - 0.5 * np.cos(2 * np.pi * np.arange(7) / 7),
                       beta=2.2),
    ],
    ids=["square", "band"],
)
def test_save_and_load_round_trip_and_numpy_reads_the_file(tmp_path, model):
    z = [0.0, 2j * np.pi / model.beta]
    result = lindhard.grid_result(model, z)
    path = tmp_path / "grid.npz"
    lindhard.save(path, result)
    again = lindhard.load(path)
    assert sorted(again) == sorted(result) and again.metadata == result.metadata
    for name in result:
        assert same_bits(again[name], result[name]), name
    with np.load(path, allow_pickle=False) as data:
        assert same_bits(data["chi0"], model.chi0_grid(np.array(z)))
    first = path.read_bytes()
    lindhard.save(path, result)
    assert path.read_bytes() == first  # no timestamps


def test_load_refuses_other_conventions_naming_the_field(tmp_path):
    result = lindhard.grid_result(lindhard.Model(lattice_size=4), 0.0)
    for field, value in [("chi0_per_spin", False), ("fourier_sign", 1), ("momentum_grid", "2 pi (i + 1/2) / L")]:
        other = lindhard.Result(dict(result), json.loads(json.dumps(result.metadata)))
        other.metadata["conventions"][field] = value
        path = tmp_path / f"{field}.npz"
        lindhard.save(path, other)
        with pytest.raises(ValueError, match=f"conventions.{field} is"):
            lindhard.load(path)


def test_hdf5_round_trips_and_h5py_reads_it_directly(tmp_path):
    h5py = pytest.importorskip("h5py")
    model = lindhard.Model(lattice_size=6, beta=3.3, hubbard_u=0.9, chemical_potential=-0.4)
    z = [0.0, 2j * np.pi / model.beta]
    result = lindhard.grid_result(model, z)
    path = tmp_path / "grid.h5"
    lindhard.save(path, result)
    with h5py.File(path, "r") as data:
        assert same_bits(data["chi0"][()], model.chi0_grid(np.array(z)))
        assert same_bits(data["momenta_1"][()], lindhard.grid_momenta(6))
        assert data.attrs["beta"] == 3.3 and data.attrs["conventions.chi0_per_spin"]
        assert json.loads(data.attrs["metadata"]) == result.metadata
    again = lindhard.load(path)
    for name in result:
        assert same_bits(again[name], result[name]), name
    first = path.read_bytes()
    time.sleep(1.1)  # times, were any recorded, would differ by a second
    lindhard.save(path, result)
    assert path.read_bytes() == first
