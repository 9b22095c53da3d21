/*
 * Each wrapper warns when the sign is not +1 or -1, turns the sign into a Direction and calls the
 * typed core. fourier_8x8 also takes its matrix and FFT tables from the heap allocators and
 * releases all three before returning.
 */
#include <lindhard/classic/fixed_size.hpp>

#include <iostream>

#include <lindhard/classic/allocators.hpp>
#include <lindhard/classic/sign_detail.hpp>
#include <lindhard/transforms/typed.hpp>

namespace lindhard {
namespace {

// Compared rather than tested as sign * sign != 1, which overflows for
// |sign| > 46340.
void warn_unless_unit(int sign) {
  if (sign != 1 && sign != -1) std::cout << "flag error" << std::endl;
}

}  // namespace

void fourier_4(std::span<std::complex<double>, 4> values, int sign) {
  warn_unless_unit(sign);
  fourier_4(values, classic_internal::direction_of_sign(sign));
}

void fourier_16(std::span<std::complex<double>, 16> values, int sign, int scale) {
  warn_unless_unit(sign);
  // Only a scale of exactly 1 asks the core for the 1/16 factor. Any other value, such as 0 or 2,
  // passes false.
  fourier_16(values, classic_internal::direction_of_sign(sign), scale == 1);
}

void fourier_8x8(std::span<std::complex<double>, 64> values, int sign) {
  warn_unless_unit(sign);
  // The grid is 8 rows of 16 doubles, so each row holds 8 packed complex values for the core's row
  // transforms.
  double** matrix = new_double_matrix(8, 16);
  int* index_table = new_int_vector(FOURIER_8X8_INDEX_LENGTH);
  double* twiddle_table = new_double_vector(FOURIER_8X8_TWIDDLE_LENGTH);
  fourier_8x8(values, classic_internal::direction_of_sign(sign), matrix, index_table, twiddle_table);
  // Released in the reverse order of allocation, each array through the release routine for its
  // own shape and type.
  delete_double_vector(twiddle_table);
  delete_int_vector(index_table);
  delete_double_matrix(matrix);
}

}  // namespace lindhard
