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

// The length checks of the public routines. Zero exactly when length is 0 or
// a power of two and length - lowest, taken as unsigned, is below 2^bits: with
// lowest 1 and bits 30 that is a power of two from 1 to 2^30 (0 and negative
// lengths wrap around to large values). u & (u - 1) clears the lowest set
// bit. Formed without a jump, so that each routine spends one branch per call
// on its check.
inline unsigned bad_length(int length, unsigned lowest, int bits) {
  const unsigned u = static_cast<unsigned>(length);
  return (u & (u - 1u)) | ((u - lowest) >> bits);
}

// Throws std::invalid_argument: "<function>: <name> = <value> is not <what>".
[[noreturn]] void throw_bad_length(const char* function, const char* name, int value, const char* what);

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

// Implementations of the butterflies. All give the same results bit for bit:
// the vector paths perform, for every value, the very operations of the plain
// scalar form on the very operands (a register holds one or more complex
// values that undergo the same butterfly; nothing is fused or reassociated),
// and they only change the order in which independent butterflies are done.
//  - plain: the scalar routines above, one double at a time.
//  - sse2: one complex value per 128-bit register (baseline x86-64).
//  - avx2: two complex values per 256-bit register, so two butterflies of a
//    block at once (the span-1 stage runs as sse2).
//  - avx512: from 32 values on, the split layout: eight real parts in one
//    512-bit register and the eight imaginary parts in another, one
//    butterfly per lane, with the permutation folded into the loads (see
//    fft_split_detail.hpp); below that, and across the rows of the two-dimensional
//    transform when they are shorter, four complex values per register.
// No path uses fused multiply-add; the wider ones are compiled for targets
// without FMA.
enum class FftPath { plain, sse2, avx2, avx512 };

// Whether this CPU (and build) can run a path. plain and sse2 always can.
bool fft_path_available(FftPath path);

// The path complex_fft and complex_fft_2d take: avx2 where available, else
// sse2; avx512 instead of avx2 where the CPU has both and a timing of the two
// on the first call finds avx512 at least 10 % faster (machines differ, and
// the bits do not depend on the choice); plain when the library was built
// with LINDHARD_FFT_PLAIN or the environment variable LINDHARD_FFT_PLAIN is
// set to a value other than "0" or empty. Decided on the first call and kept
// for the life of the process (a function-local static, so thread-safe); it
// is the only state the FFT keeps, and it is never written again.
FftPath active_fft_path();

// "plain", "sse2", "avx2" or "avx512".
const char* fft_path_name(FftPath path);

// complex_fft carried out by the given path, which must be available.
void complex_fft_via(FftPath path, int n, int sign, double* data, int* index_table, double* twiddle_table);

}  // namespace lindhard::detail
