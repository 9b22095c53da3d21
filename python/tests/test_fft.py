"""lindhard.fft and fft2 against numpy.fft (within the C++ tests' bound of
8 log2 N roundings) and against the library's raw routines bit for bit."""

import numpy as np
import pytest

import lindhard
from support import error_in_eps, random_complex, same_bits

SIZES = [1, 2, 4, 8, 16, 32, 64, 128, 256, 1024, 4096, 1 << 14]


@pytest.mark.parametrize("n", SIZES)
def test_fft_matches_numpy_with_sign_minus_one_as_forward(rng, n):
    a = random_complex(rng, n)
    bound = 8 * max(np.log2(n), 1)
    assert error_in_eps(lindhard.fft(a, sign=-1), np.fft.fft(a)) <= bound
    assert error_in_eps(lindhard.fft(a, sign=+1), n * np.fft.ifft(a)) <= bound


@pytest.mark.parametrize("n", SIZES)
@pytest.mark.parametrize("sign", [-1, 1])
def test_fft_is_the_raw_routine_bit_for_bit(rng, n, sign, raw):
    a = random_complex(rng, n)
    assert same_bits(lindhard.fft(a, sign=sign), raw.complex_fft(a, sign))


def test_fft_signed_zeros_are_the_raw_routines(rng, raw):
    # Mostly zeros of both signs: the sign of every cancellation shows.
    parts = rng.choice([0.0, -0.0, 2.385, -2.385], size=(256, 2), p=[0.45, 0.45, 0.05, 0.05])
    a = np.empty(256, dtype=np.complex128)
    a.real, a.imag = parts[:, 0], parts[:, 1]  # set directly: arithmetic would turn -0.0 into +0.0
    for sign in (-1, 1):
        assert same_bits(lindhard.fft(a, sign=sign), raw.complex_fft(a, sign))


FFT2_SHAPES = [(1, 1), (1, 8), (8, 1), (4, 16), (16, 4), (64, 64), (2, 512)]


@pytest.mark.parametrize("shape", FFT2_SHAPES)
@pytest.mark.parametrize("sign", [-1, 1])
def test_fft2_matches_numpy(rng, shape, sign):
    a = random_complex(rng, shape)
    ours = lindhard.fft2(a, sign=sign)
    expected = np.fft.fft2(a) if sign < 0 else a.size * np.fft.ifft2(a)
    assert error_in_eps(ours, expected) <= 8 * max(np.log2(a.size), 1)


@pytest.mark.parametrize("shape", FFT2_SHAPES)
@pytest.mark.parametrize("sign", [-1, 1])
def test_fft2_is_the_raw_routine_bit_for_bit(rng, shape, sign, raw):
    a = random_complex(rng, shape)
    assert same_bits(lindhard.fft2(a, sign=sign), raw.complex_fft_2d(a, sign))


@pytest.mark.parametrize("transform, shape", [(lindhard.fft, (3, 64)), (lindhard.fft2, (2, 16, 32))])
def test_default_sign_is_numpys(rng, transform, shape):
    a = random_complex(rng, shape)
    assert same_bits(transform(a), transform(a, sign=-1))
    reference = np.fft.fft(a) if transform is lindhard.fft else np.fft.fft2(a)
    assert error_in_eps(transform(a), reference) <= 8 * np.log2(np.prod(shape[1:]))


def test_leading_axes_are_batches(rng):
    a = random_complex(rng, (3, 2, 16))
    out = lindhard.fft(a, sign=-1)
    assert out.shape == a.shape
    for index in np.ndindex(3, 2):
        assert same_bits(out[index], lindhard.fft(a[index], sign=-1))
    b = random_complex(rng, (5, 8, 4))
    out2 = lindhard.fft2(b, sign=1)
    for i in range(5):
        assert same_bits(out2[i], lindhard.fft2(b[i], sign=1))


def test_round_trip_returns_n_times_the_input(rng):
    a = random_complex(rng, 512)
    assert error_in_eps(lindhard.fft(lindhard.fft(a, sign=-1), sign=1), 512 * a) <= 2 * 8 * 9


def test_input_is_left_unchanged_and_the_result_is_new(rng):
    a = random_complex(rng, 64)
    keep = a.copy()
    out = lindhard.fft(a, sign=-1)
    assert same_bits(a, keep)
    assert out is not a and not np.shares_memory(out, a)
    assert out.dtype == np.complex128 and out.flags.c_contiguous and out.flags.writeable


@pytest.mark.parametrize(
    "a",
    [
        np.arange(8),  # int64
        np.arange(8, dtype=np.float32),
        np.ones(8, dtype=np.complex64),
        [1, 2.5, 3j, 4, 0, 0, 0, 1],  # a list
        np.ones((16, 2))[:, 0],  # not contiguous
    ],
    ids=["int64", "float32", "complex64", "list", "strided"],
)
def test_safe_conversions_are_accepted(a):
    expected = np.fft.fft(np.asarray(a, dtype=np.complex128))
    assert error_in_eps(lindhard.fft(a, sign=-1), expected) <= 24
