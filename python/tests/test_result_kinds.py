"""Every kind of result through lindhard.save and lindhard.load, in .npz and
HDF5 (docs/formats.md): the members come back bit for bit with their
metadata, numpy and h5py read them directly and find the library's own
values, and a bubble read back evaluates at new indices and times to the bits
of the bubble itself, without being computed again."""

import json

import numpy as np
import pytest

import lindhard
from support import same_bits

SQUARE = lindhard.Model(lattice_size=6, beta=3.7, hubbard_u=1.9, next_hopping=-0.25, chemical_potential=0.3,
                        energy_offset=0.0)
W = np.linspace(-2.0, 2.0, 5) + 0.07j


def _table():
    k = 2 * np.pi * np.arange(5) / 5
    return lindhard.Model(band=np.cos(k)[:, None] - 0.6 * np.cos(2 * np.pi * np.arange(4) / 4), beta=2.6, hubbard_u=1.1)


# (name, builder, member, the library's own value of that member)
KINDS = [
    ("instability", lambda: lindhard.instability_result(SQUARE, beta=[2.0, 5.5]), "critical_u",
     lambda: SQUARE.leading_instability(beta=np.array([2.0, 5.5]))[0]),
    ("instability-band", lambda: lindhard.instability_result(_table(), density=0.3), "critical_u",
     lambda: _table().leading_instability(density=0.3)[0]),
    ("ordering_temperature", lambda: lindhard.ordering_temperature_result(SQUARE, hubbard_u=[0.5, 2.5]),
     "temperature", lambda: SQUARE.ordering_temperature(hubbard_u=np.array([0.5, 2.5]))[0]),
    ("continuation-pade", lambda: lindhard.continued_result(SQUARE, np.pi, np.pi / 3, W, n_points=6, precision=64),
     "continued", lambda: SQUARE.continued_chi0(np.pi, np.pi / 3, W, n_points=6, precision=64)),
    ("continuation-nevanlinna",
     lambda: lindhard.continued_result(SQUARE, np.pi, np.pi / 3, W, n_points=5, precision=64, method="nevanlinna"),
     "radius", lambda: SQUARE.continued_chi0(np.pi, np.pi / 3, W, 5, 64, full_output=True,
                                               method="nevanlinna")[1]["radius"]),
    ("bubble", lambda: lindhard.bubble_result(SQUARE, [0, 2, -5]), "chi_spin",
     lambda: SQUARE.bubble().chi_spin([0, 2, -5])),
    ("bubble-band", lambda: lindhard.bubble_result(_table(), 1), "chi0", lambda: _table().bubble().matsubara([1])),
    ("tpsc", lambda: lindhard.tpsc_result(SQUARE, hubbard_u=[1.0, 2.0], density=0.9), "double_occupancy",
     lambda: np.array([SQUARE.replace(hubbard_u=u).tpsc(density=0.9).double_occupancy for u in (1.0, 2.0)])),
]
_made = {}


def _result(name, build):
    if name not in _made:
        _made[name] = build()
    return _made[name]


@pytest.mark.parametrize("suffix", [".npz", ".h5"])
@pytest.mark.parametrize("name, build, member, direct", KINDS, ids=[k[0] for k in KINDS])
def test_each_kind_round_trips_and_is_read_directly(tmp_path, suffix, name, build, member, direct):
    if suffix == ".h5":
        h5py = pytest.importorskip("h5py")
    result = _result(name, build)
    assert result.metadata["kind"] == name.split("-")[0]
    path = tmp_path / f"result{suffix}"
    lindhard.save(path, result)
    again = lindhard.load(path)
    assert sorted(again) == sorted(result) and again.metadata == result.metadata
    for key in result:
        assert same_bits(again[key], np.asarray(result[key])), key
    expected = np.asarray(direct())
    if suffix == ".npz":
        with np.load(path, allow_pickle=False) as data:
            assert same_bits(data[member], expected)
            assert json.loads(str(data["metadata"]))["kind"] == result.metadata["kind"]
    else:
        with h5py.File(path, "r") as data:
            assert same_bits(np.asarray(data[member][()]), expected)
            assert data.attrs["kind"] == result.metadata["kind"] and data.attrs["beta"] == result.metadata["beta"]
    first = path.read_bytes()
    lindhard.save(path, result)
    assert path.read_bytes() == first


@pytest.mark.parametrize("suffix", [".npz", ".h5"])
@pytest.mark.parametrize("model", [SQUARE, _table()], ids=["square", "band"])
def test_a_bubble_read_back_evaluates_to_the_bubbles_bits(tmp_path, suffix, model):
    if suffix == ".h5":
        pytest.importorskip("h5py")
    path = tmp_path / f"bubble{suffix}"
    lindhard.save(path, lindhard.bubble_result(model, 0))
    kept = lindhard.load(path).bubble()
    bubble = model.bubble()
    n = [0, 1, -3, 40, 10**6]
    for method in ("matsubara", "chi_spin", "chi_charge"):
        assert same_bits(getattr(kept, method)(n), getattr(bubble, method)(n)), method
    t = [0.0, 0.3 * model.beta, model.beta]
    assert same_bits(kept.tau(t), bubble.tau(t)) and same_bits(kept.equal_time(), bubble.equal_time())
    assert same_bits(kept.frequencies, bubble.frequencies) and same_bits(kept.times, bubble.times)
    assert kept.rank == bubble.rank and kept.shape == bubble.shape and kept.certificate["passed"]
    with pytest.raises(ValueError, match="not in"):
        kept.tau(1.5 * model.beta)


def test_a_stable_ordering_temperature_is_kept_as_nan():
    result = lindhard.ordering_temperature_result(SQUARE, hubbard_u=[0.01, 8.0], minimum_temperature=0.05)
    assert np.isnan(result["temperature"][0]) and np.isnan(result["q_star"][0]).all()
    assert result["temperature"][1] > 0.05 and result.metadata["minimum_temperature"] == 0.05


@pytest.mark.parametrize("suffix", [".npz", ".h5"])
def test_load_refuses_any_kind_of_other_conventions(tmp_path, suffix):
    if suffix == ".h5":
        pytest.importorskip("h5py")
    result = lindhard.tpsc_result(SQUARE, hubbard_u=1.0)
    other = lindhard.Result(dict(result), json.loads(json.dumps(result.metadata)))
    other.metadata["conventions"]["hopping_sign"] = "minus"
    path = tmp_path / f"other{suffix}"
    lindhard.save(path, other)
    with pytest.raises(ValueError, match="conventions.hopping_sign is 'minus'"):
        lindhard.load(path)


def test_only_a_bubbles_result_evaluates_as_a_bubble():
    with pytest.raises(ValueError, match="is a 'tpsc', not a bubble"):
        lindhard.tpsc_result(SQUARE, hubbard_u=1.0).bubble()


@pytest.mark.parametrize("suffix", [".npz", ".h5"])
def test_load_refuses_a_band_table_that_is_not_the_one_hashed(tmp_path, suffix):
    if suffix == ".h5":
        pytest.importorskip("h5py")
    result = lindhard.instability_result(_table())
    arrays = dict(result)
    arrays["band"] = arrays["band"].copy()
    arrays["band"][1, 2] = np.nextafter(arrays["band"][1, 2], 9.0)  # one ulp
    path = tmp_path / f"tampered{suffix}"
    lindhard.save(path, lindhard.Result(arrays, result.metadata))
    with pytest.raises(ValueError, match="sha256 is not the one recorded"):
        lindhard.load(path)
