/*
 * Reads the int sign as a Direction, negative as forward and zero or positive as backward, then
 * runs the core two-dimensional transform.
 */
#include <lindhard/classic/fft_2d.hpp>

#include <lindhard/classic/sign_detail.hpp>

namespace lindhard {

void complex_fft_2d(int n1, int n2, int sign, double* const* a, int* index_table, double* twiddle_table) {
  complex_fft_2d(n1, n2, classic_internal::direction_of_sign(sign), a, index_table, twiddle_table);
}

}  // namespace lindhard
