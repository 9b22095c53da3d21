"""lindhard-rpa's CSV as its users read it, with pandas.read_csv(path, comment="#")
and numpy.genfromtxt(path, delimiter=",", names=True): the column names, every
row, the values as printed, and the RPA responses and the rows marked past the
instability against numpy's own arithmetic on chi0. CTest names the program in
LINDHARD_RPA; without it the tests skip."""

import os
import subprocess

import numpy as np
import pytest

PROGRAM = os.environ.get("LINDHARD_RPA")
pytestmark = pytest.mark.skipif(not PROGRAM, reason="LINDHARD_RPA names no lindhard-rpa (set by ctest)")

U = 3.5
CASES = {
    "grid": (["grid", "-L", "4", "--beta", "3", "--energy-offset", "0", "-U", str(U), "--matsubara", "0,1",
              "--omega", "0.5"],
             ["kind", "m", "z_re", "z_im", "ix", "iy", "qx", "qy", "chi0_re", "chi0_im", "chi_s_re", "chi_s_im",
              "chi_c_re", "chi_c_im", "unstable"], 48),
    "instability": (["instability", "--energy-offset", "0", "--beta", "3"],
                    ["ix", "iy", "qx", "qy", "chi0_static", "critical_u", "u_chi0", "unstable"], 1),
    "ordering-temperature": (["ordering-temperature", "-L", "6", "--energy-offset", "0", "-U", "2.5,0.3",
                              "--t-min", "0.05"],
                             ["hubbard_u", "status", "temperature", "beta", "chemical_potential", "ix", "iy", "qx",
                              "qy", "chi0_static", "density"], 2),
    "pade": (["pade", "-L", "4", "--points", "5"],
             ["ix", "iy", "qx", "qy", "omega", "delta", "pade_re", "pade_im", "direct_re", "direct_im"], 5),
}


def written(tmp_path, arguments):
    path = tmp_path / "table.csv"
    subprocess.run([PROGRAM, *arguments, "-o", str(path)], check=True)
    return path


@pytest.mark.parametrize("name", sorted(CASES))
def test_numpy_genfromtxt_reads_the_names_and_every_row(tmp_path, name):
    arguments, columns, rows = CASES[name]
    table = np.atleast_1d(np.genfromtxt(written(tmp_path, arguments), delimiter=",", names=True, dtype=None,
                                        encoding="utf-8"))
    assert list(table.dtype.names) == columns
    assert table.shape == (rows,)


@pytest.mark.parametrize("name", sorted(CASES))
def test_pandas_read_csv_reads_the_same_table(tmp_path, name):
    pandas = pytest.importorskip("pandas")
    arguments, columns, rows = CASES[name]
    path = written(tmp_path, arguments)
    frame = pandas.read_csv(path, comment="#")
    assert list(frame.columns) == columns
    assert len(frame) == rows
    table = np.atleast_1d(np.genfromtxt(path, delimiter=",", names=True))
    # pandas' default parser is fast rather than exact (up to some hundred ulps).
    for column in columns:
        if frame[column].dtype.kind in "fi":
            np.testing.assert_allclose(frame[column].to_numpy(float), table[column], rtol=1e-12, atol=0)


def test_grid_responses_and_marked_rows_follow_from_chi0(tmp_path):
    table = np.genfromtxt(written(tmp_path, CASES["grid"][0]), delimiter=",", names=True, dtype=None,
                          encoding="utf-8")
    chi0 = table["chi0_re"] + 1j * table["chi0_im"]
    np.testing.assert_allclose(table["chi_s_re"] + 1j * table["chi_s_im"], chi0 / (1 - U * chi0), rtol=1e-13)
    np.testing.assert_allclose(table["chi_c_re"] + 1j * table["chi_c_im"], chi0 / (1 + U * chi0), rtol=1e-13)
    static = (table["z_re"] == 0) & (table["z_im"] == 0)
    expected = static & (U * table["chi0_re"] >= 1)
    np.testing.assert_array_equal(table["unstable"], expected.astype(int))
    assert expected.any() and (static & ~expected).any()
    assert set(table["kind"]) == {"matsubara", "real"}
