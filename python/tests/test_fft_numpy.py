"""lindhard's numpy.fft names against numpy.fft itself at every kind of length
(powers of two, small factors, primes), with n / s, axis / axes, norm and
workers: relative max-norm error at most 2e-14, inputs untouched."""

import numpy as np
import pytest

import lindhard
from support import random_complex, same_bits

TOLERANCE = 2e-14


def relative(ours, expected):
    assert ours.shape == expected.shape
    scale = np.max(np.abs(expected)) if expected.size else 1.0
    return np.max(np.abs(ours - expected)) / (scale if scale > 0 else 1.0) if expected.size else 0.0


LENGTHS = [1, 2, 3, 5, 7, 8, 12, 17, 24, 61, 67, 96, 100, 120, 127, 1000, 1009, 1024, 3 * 2**10, 10007]
NORMS = [None, "backward", "ortho", "forward"]


@pytest.mark.parametrize("n", LENGTHS)
@pytest.mark.parametrize("norm", NORMS)
def test_one_dimensional_transforms_agree_with_numpy(rng, n, norm):
    a = random_complex(rng, (2, n))
    x = rng.uniform(-1, 1, size=(2, n))
    keep_a, keep_x = a.copy(), x.copy()
    assert relative(lindhard.fft(a, norm=norm), np.fft.fft(a, norm=norm)) <= TOLERANCE
    assert relative(lindhard.ifft(a, norm=norm), np.fft.ifft(a, norm=norm)) <= TOLERANCE
    assert relative(lindhard.rfft(x, norm=norm), np.fft.rfft(x, norm=norm)) <= TOLERANCE
    h = np.fft.rfft(x)
    assert relative(lindhard.irfft(h, n, norm=norm), np.fft.irfft(h, n, norm=norm)) <= TOLERANCE
    assert same_bits(a, keep_a) and same_bits(x, keep_x)


# (shape, s, axes): defaults, padding and cutting through s, axes in any order
# and negative, batches along the axes left out.
CASES = [
    ((12, 10), None, None),
    ((7, 9, 5), None, None),
    ((6, 5, 4), None, (0, 2)),
    ((6, 5, 4), None, (2, 0)),
    ((6, 5, 4), None, (-2,)),
    ((24, 24, 3), (20, 30), (0, 1)),
    ((8, 16), (8, 13), None),
    ((3, 67, 4), None, (1,)),
    ((2, 3, 4, 5), (4, 7), (-1, 1)),
    ((96, 100), None, None),
]


@pytest.mark.parametrize("shape, s, axes", CASES)
@pytest.mark.parametrize("norm", [None, "ortho", "forward"])
def test_n_dimensional_transforms_agree_with_numpy(rng, shape, s, axes, norm):
    a = random_complex(rng, shape)
    x = rng.uniform(-1, 1, size=shape)
    keep_a, keep_x = a.copy(), x.copy()
    pairs = [(lindhard.fftn, np.fft.fftn, a), (lindhard.ifftn, np.fft.ifftn, a), (lindhard.rfftn, np.fft.rfftn, x)]
    for ours, theirs, data in pairs:
        assert relative(ours(data, s=s, axes=axes, norm=norm), theirs(data, s=s, axes=axes, norm=norm)) <= TOLERANCE
    h = np.fft.rfftn(x, s=s, axes=axes)
    assert relative(lindhard.irfftn(h, s=s, axes=axes, norm=norm), np.fft.irfftn(h, s=s, axes=axes, norm=norm)) <= (
        TOLERANCE
    )
    if len(shape) >= 2 and (axes is None or len(axes) == 2):
        two = (-2, -1) if axes is None else axes
        s2 = None if s is None or len(s) != 2 else s
        for ours, theirs, data in [
            (lindhard.fft2, np.fft.fft2, a),
            (lindhard.ifft2, np.fft.ifft2, a),
            (lindhard.rfft2, np.fft.rfft2, x),
        ]:
            assert relative(ours(data, s=s2, axes=two, norm=norm), theirs(data, s=s2, axes=two, norm=norm)) <= TOLERANCE
        h2 = np.fft.rfft2(x, s=s2, axes=two)
        assert relative(lindhard.irfft2(h2, s=s2, axes=two), np.fft.irfft2(h2, s=s2, axes=two)) <= TOLERANCE
    assert same_bits(a, keep_a) and same_bits(x, keep_x)


@pytest.mark.parametrize("n", [16, 64, 1000])
def test_one_dimensional_n_pads_and_cuts_like_numpy(rng, n):
    a = random_complex(rng, 100)
    x = rng.uniform(-1, 1, size=100)
    assert relative(lindhard.fft(a, n), np.fft.fft(a, n)) <= TOLERANCE
    assert relative(lindhard.ifft(a, n, axis=0), np.fft.ifft(a, n, axis=0)) <= TOLERANCE
    assert relative(lindhard.rfft(x, n), np.fft.rfft(x, n)) <= TOLERANCE
    assert relative(lindhard.irfft(a, n), np.fft.irfft(a, n)) <= TOLERANCE
    assert relative(lindhard.irfft(a), np.fft.irfft(a)) <= TOLERANCE


@pytest.mark.parametrize("shape", [(64, 64), (4, 32, 16), (96, 100), (3, 24, 24, 24)])
def test_workers_give_the_same_bits(rng, shape):
    a = random_complex(rng, shape)
    x = rng.uniform(-1, 1, size=shape)
    assert same_bits(lindhard.fftn(a, workers=3), lindhard.fftn(a))
    assert same_bits(lindhard.rfftn(x, workers=-1), lindhard.rfftn(x))
    h = lindhard.rfftn(x)
    assert same_bits(lindhard.irfftn(h, s=shape, workers=2), lindhard.irfftn(h, s=shape))


def test_default_transforms_keep_the_power_of_two_bits(rng):
    # Without sign, fft and fft2 are the sign=-1 transforms of before, bit for bit.
    a = random_complex(rng, (3, 64))
    b = random_complex(rng, (2, 16, 32))
    assert same_bits(lindhard.fft(a), lindhard.fft(a, sign=-1))
    assert same_bits(lindhard.fft2(b), lindhard.fft2(b, sign=-1))
    assert same_bits(lindhard.fftn(b, axes=(1, 2)), lindhard.fft2(b))


def test_reused_plans_serve_every_shape_kind_and_thread(rng):
    # More shapes than the plan cache holds, each met again after others have
    # pushed it out or moved it, as complex, real forward and real backward
    # transforms that share a shape but not a kind, and from several Python
    # threads at once: a plan given to the wrong call, or torn by a concurrent
    # one, shows up against numpy.
    from concurrent.futures import ThreadPoolExecutor

    shapes = [(n,) for n in (5, 6, 7, 9, 11, 13, 17, 18, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59)]
    shapes += [(6, 10), (10, 6), (3, 5, 7)]
    cases = []
    for shape in shapes + shapes[::-1] + shapes[::3]:
        a = random_complex(rng, shape)
        x = rng.uniform(-1, 1, size=shape)
        cases.append((a, x))

    def check(case):
        a, x = case
        assert relative(lindhard.fftn(a), np.fft.fftn(a)) <= TOLERANCE
        assert relative(lindhard.fftn(a, axes=(0,)), np.fft.fftn(a, axes=(0,))) <= TOLERANCE
        assert relative(lindhard.rfftn(x), np.fft.rfftn(x)) <= TOLERANCE
        h = np.fft.rfftn(x)
        assert relative(lindhard.irfftn(h, s=x.shape), np.fft.irfftn(h, s=x.shape)) <= TOLERANCE
        return True

    assert all(map(check, cases))
    with ThreadPoolExecutor(max_workers=4) as pool:
        assert all(pool.map(check, cases * 3))
