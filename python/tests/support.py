"""Helpers shared by the tests."""

import numpy as np

EPS = np.finfo(np.float64).eps


def random_complex(rng, shape):
    return rng.uniform(-1, 1, shape) + 1j * rng.uniform(-1, 1, shape)


def same_bits(a, b):
    """Equal bit for bit, signed zeros and NaN payloads included."""
    a = np.ascontiguousarray(a)
    b = np.ascontiguousarray(b)
    return a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes()


def error_in_eps(actual, expected):
    """max |actual - expected| in units of eps times the largest |expected|."""
    scale = max(np.max(np.abs(expected)), 1e-300)
    return np.max(np.abs(np.asarray(actual) - np.asarray(expected))) / (EPS * scale)
