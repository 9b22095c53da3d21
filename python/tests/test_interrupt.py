"""Ctrl-C stops the long computations: a child process starts one that would
run for tens of seconds, receives SIGINT half a second later, and must raise
KeyboardInterrupt soon after the signal, with every thread the call started
ended, and exit normally. The timeout of the wait is only a safety net."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

CHILD = textwrap.dedent(
    """
    import os, signal, sys, time
    import numpy as np
    import lindhard

    # A shell that starts a job in the background has it ignore SIGINT, and
    # Python then leaves it ignored; this process is to answer it as a
    # terminal's Ctrl-C would be answered.
    signal.signal(signal.SIGINT, signal.default_int_handler)

    def tasks():
        return len(os.listdir("/proc/self/task"))

    m = lindhard.Model(lattice_size=512, beta=7.3, energy_offset=0.0, chemical_potential=-0.2)
    k = 2 * np.pi * np.arange(64) / 64
    cubic = -2 * (np.cos(k)[:, None, None] + np.cos(k)[None, :, None] + np.cos(k)[None, None, :])
    big = lindhard.Model(lattice_size=2048, beta=7.3, energy_offset=0.0, chemical_potential=-0.2)
    calls = {
        "band_grid": lambda: lindhard.Model(band=cubic, beta=2.1).chi0_grid(0.0),
        "large_lattice": lambda: big.chi0_grid(0.7, threads=1),
        "chi0_grid": lambda: m.chi0_grid(2j * np.pi / m.beta * np.arange(1, 9)),
        "chi_spin_grid": lambda: m.chi_spin_grid([0.0, 1.1j], threads=1),
        "leading_instability": lambda: m.replace(lattice_size=1024).leading_instability(),
        "ordering_temperature": lambda: m.ordering_temperature(hubbard_u=[1.5, 2.5]),
        "chi0": lambda: m.chi0(np.linspace(0.0, np.pi, 100000), 0.3, 1.1j),
        # the square lattice's band tabulated (seconds at L = 8192), nothing after it
        "band_tabulation": lambda: lindhard.Model(lattice_size=8192, beta=7.3).shape,
        "bubble": lambda: m.replace(lattice_size=768, beta=100.0).bubble(threads=1),
        "tpsc": lambda: m.replace(lattice_size=192, beta=10.0, hubbard_u=2.0).tpsc(density=0.9),
    }
    before = tasks()
    print("started", flush=True)
    try:
        calls[sys.argv[1]]()
    except KeyboardInterrupt:
        print("interrupted", time.monotonic(), tasks() == before, flush=True)
        sys.exit(0)
    print("finished", flush=True)
    sys.exit(3)
    """
)


@pytest.mark.skipif(not os.path.isdir("/proc/self/task"), reason="counts threads in /proc")
# band_grid: a table, which once never stopped; large_lattice: a piece of
# the work takes many seconds there, so polling per piece answered late;
# band_tabulation, bubble and tpsc: stages that once did not poll at all.
@pytest.mark.parametrize(
    "call",
    [
        "chi0_grid",
        "chi_spin_grid",
        "leading_instability",
        "ordering_temperature",
        "chi0",
        "band_grid",
        "large_lattice",
        "band_tabulation",
        "bubble",
        "tpsc",
    ],
)
def test_sigint_raises_keyboard_interrupt_soon(call):
    child = subprocess.Popen(
        [sys.executable, "-c", CHILD, call], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True
    )
    try:
        assert child.stdout.readline() == "started\n"
        # well inside the computation, which takes tens of seconds (on the
        # large lattice, past the band's tabulation and layout, a stage of a
        # second or more on a loaded machine, into the sums)
        time.sleep(0.5 if call != "large_lattice" else 8.0)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=120)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 0, (out, err)
    word, when, threads_ended = out.split()
    assert word == "interrupted"
    assert float(when) - sent < 2.0  # CLOCK_MONOTONIC is one clock for every process
    assert threads_ended == "True"
    assert err == ""
