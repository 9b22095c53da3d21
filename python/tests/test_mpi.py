"""comm= (mpi4py): the grid and the studies over the ranks of a communicator
give the bits of one process; without mpi4py these tests are skipped."""
import os
import shutil
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import lindhard

MPI = pytest.importorskip("mpi4py.MPI")

MODEL = dict(lattice_size=13, beta=4.7, hubbard_u=1.9, next_hopping=-0.27, chemical_potential=-0.33)
Z = [0.0, 2j * np.pi / 4.7, 0.3 + 0.11j]


def test_one_rank_has_the_bits_of_no_communicator():
    m = lindhard.Model(**MODEL)
    for name in ("chi0_grid", "chi_spin_grid", "chi_charge_grid"):
        alone = getattr(m, name)(Z, degenerate="limit")
        spread = getattr(m, name)(Z, degenerate="limit", comm=MPI.COMM_SELF)
        assert alone.tobytes() == spread.tobytes(), name
    assert m.leading_instability(comm=MPI.COMM_SELF) == m.leading_instability()
    assert m.ordering_temperature(density=0.41, comm=MPI.COMM_SELF) == m.ordering_temperature(density=0.41)


# Three ranks of a script that compares with the single-process results itself.
SCRIPT = textwrap.dedent(
    """
    import sys, numpy as np, lindhard
    from mpi4py import MPI
    comm = MPI.COMM_WORLD
    m = lindhard.Model(**{model})
    z = {z}
    ok = True
    grid = m.chi_spin_grid(z, degenerate="limit", comm=comm)
    if comm.Get_rank() == 0:
        ok &= grid.tobytes() == m.chi_spin_grid(z, degenerate="limit").tobytes()
    else:
        ok &= grid is None
    ok &= m.leading_instability(comm=comm) == m.leading_instability()
    ok &= m.ordering_temperature(density=0.41, comm=comm) == m.ordering_temperature(density=0.41)
    sys.exit(0 if all(comm.allgather(ok)) else 1)
    """
)


@pytest.mark.skipif(shutil.which("mpirun") is None, reason="no mpirun")
def test_three_ranks_have_the_bits_of_one_process(tmp_path):
    script = tmp_path / "spread.py"
    script.write_text(SCRIPT.format(model=MODEL, z=Z))
    command = ["mpirun", "-np", "3"]
    if "Open MPI" in subprocess.run(["mpirun", "--version"], capture_output=True, text=True).stdout:
        command += ["--oversubscribe", "--allow-run-as-root"]
    result = subprocess.run(command + [sys.executable, str(script)], env=os.environ.copy(), capture_output=True,
                            text=True, timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
