// The 8 x 8 transform on storage the caller provides, shared by fourier_8x8
// (scratch on the stack, which cannot fail) and the original interface's
// fourier_8x8 (classic/fixed_size.hpp: heap scratch, which ends the process
// when refused), so that the transform has one home.
#pragma once

#include <complex>
#include <span>

#include <lindhard/fft/direction.hpp>

namespace lindhard::detail {

// An index table of 2 + sqrt(n/2) ints holds the offsets of any FFT of up to
// n = 128 doubles; the 8 x 8 transform needs 4 of the 10. The twiddles of a
// 2D transform of 8 x 8 complex values are the 1D table for 16 values.
inline constexpr int fourier_8x8_index_length = 10;
inline constexpr int fourier_8x8_twiddle_length = 20;

// fourier_8x8 working in matrix (8 row pointers of 16 doubles each),
// index_table and twiddle_table of the lengths above. Writes nothing to any
// stream and allocates nothing.
void fourier_8x8_in(std::span<std::complex<double>, 64> values, Direction direction, double* const* matrix,
                    int* index_table, double* twiddle_table);

}  // namespace lindhard::detail
