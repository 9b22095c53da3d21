// Stages of the one-dimensional complex FFT, internal to fft/ and exposed for
// its tests. Same data layout and work tables as fft/fft.hpp.
//
// The transform is a radix-4 Cooley-Tukey FFT laid out for bit-reversed input:
// after the permutation, stages of span l = 2, 8, 32, ... doubles (one complex
// value, then four times more per stage) each combine four sub-transforms,
// and the result comes out in natural order. When N is an odd power of two a
// radix-2 stage without twiddle factors finishes the transform. The twiddle
// table holds positive-exponent factors only; the negative direction is
// computed as conj(F(conj x)), F being the positive-exponent transform, with
// the two conjugations folded into the permutation and the last stage.
//
// Every routine works in place and allocates nothing. Lengths must be powers
// of two no larger than 2^30; where a routine reads the twiddle table, it must
// have been built by make_twiddle_table for at least n/4 doubles.
#pragma once

namespace lindhard::detail {

// The bit-reversal permutation of bit_reverse with every value conjugated
// exactly once (n >= 4). Writes only m = 2^floor((log2 n - 2)/2) offsets (one
// doubling fewer than bit_reverse), so for n = 8 only offsets[0] is written.
void conj_bit_reverse(int n, int* offsets, double* data);

// All butterfly stages for bit-reversed input (n >= 4): turns the permuted
// values into the positive-exponent transform in natural order. Reads the
// twiddle table only for n >= 16.
void butterfly_pass(int n, double* data, const double* twiddle_table);

// The stages of butterfly_pass, except that the last stage stores the complex
// conjugate of every value it computes. Negation being exact, the result is
// exactly the conjugate of what butterfly_pass gives, bit for bit.
void conj_butterfly_pass(int n, double* data, const double* twiddle_table);

// The radix-4 stage of span l = 2 (n >= 16), written with one butterfly per
// block of eight doubles; identical bit for bit to radix4_middle_stage(n, 2).
void radix4_first_stage(int n, double* data, const double* twiddle_table);

// A radix-4 stage of span l doubles (n >= 8*l): blocks of 4*l doubles in
// ascending order, block b applying w, w^2 and w^3 with w = twiddle pair b
// (w = 1 for block 0 and exp(i*pi/4) for block 1, both without general
// complex products). The butterfly pass calls it for l = 8, 32, 128, ...
void radix4_middle_stage(int n, int l, double* data, const double* twiddle_table);

}  // namespace lindhard::detail
