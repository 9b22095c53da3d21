/*
 * Reads the int sign as a Direction, negative as forward and zero or positive as backward, and
 * runs the core transform.
 */
#include <lindhard/classic/fft.hpp>

#include <lindhard/classic/sign_detail.hpp>

namespace lindhard {

void complex_fft(int n, int sign, double* data, int* index_table, double* twiddle_table) {
  // Only the sign of the int matters: for example, -7 and -1 both select Direction::forward.
  complex_fft(n, classic_internal::direction_of_sign(sign), data, index_table, twiddle_table);
}

}  // namespace lindhard
