"""progress=True of the long calls: a bar fed by the library's count of its
work, reaching the total; tqdm imported only then, and a clear ImportError
without it."""

import sys
import types

import numpy as np
import pytest

import lindhard

square = lindhard.Model(lattice_size=12, beta=3.1, next_hopping=-0.2, chemical_potential=-0.3, hubbard_u=2.0)

CALLS = {
    "chi0_grid": lambda progress: square.chi0_grid([0.0, 1j, 0.5 + 0.1j], progress=progress),
    "chi_spin_grid": lambda progress: square.chi_spin_grid(0.7j, threads=2, progress=progress),
    "chi_charge_grid on a table": lambda progress: lindhard.Model(band=np.arange(30.0).reshape(5, 6) / 30).chi_charge_grid(
        [1j, 2j], progress=progress
    ),
    "bubble": lambda progress: square.bubble(epsilon=1e-8, progress=progress),
    "tpsc": lambda progress: square.tpsc(density=0.9, epsilon=1e-8, progress=progress),
}


class FakeBar:
    """The part of tqdm's interface the package uses, recording it."""

    made = []

    def __init__(self, total=None, desc=None, leave=True):
        self.total, self.n, self.closed, self.desc = total, 0, False, desc
        FakeBar.made.append(self)

    def update(self, step):
        assert step >= 0
        self.n += step

    def close(self):
        self.closed = True


@pytest.fixture
def fake_tqdm(monkeypatch):
    FakeBar.made = []
    module = types.ModuleType("tqdm")
    module.tqdm = FakeBar
    monkeypatch.setitem(sys.modules, "tqdm", module)
    return FakeBar


@pytest.mark.parametrize("name", list(CALLS))
def test_the_bar_reaches_its_total_and_closes(name, fake_tqdm):
    with_bar = CALLS[name](True)
    assert len(fake_tqdm.made) == 1
    bar = fake_tqdm.made[0]
    assert bar.total is not None and bar.total > 0
    assert bar.n == bar.total and bar.closed
    without = CALLS[name](False)
    assert len(fake_tqdm.made) == 1  # no bar unless asked
    if isinstance(with_bar, np.ndarray):
        assert with_bar.tobytes() == without.tobytes()


@pytest.mark.parametrize("name", list(CALLS))
def test_without_tqdm_progress_is_a_clear_import_error(name, monkeypatch):
    monkeypatch.setitem(sys.modules, "tqdm", None)  # import tqdm raises ImportError
    with pytest.raises(ImportError, match="progress=True .* tqdm, which is not installed"):
        CALLS[name](True)
    CALLS[name](False)  # tqdm is needed only for the bar


@pytest.mark.parametrize("value", [1, "yes", None])
def test_progress_is_true_or_false(value):
    with pytest.raises(TypeError, match="progress must be True or False"):
        square.chi0_grid(0.0, progress=value)


def test_a_real_bar_goes_to_standard_error(capsys):
    pytest.importorskip("tqdm")
    square.chi0_grid([0.0, 1j], progress=True)
    out, err = capsys.readouterr()
    assert out == "" and "chi0 grid" in err
