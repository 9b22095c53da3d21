#include <lindhard/fft/fft_plan.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d.hpp>

namespace lindhard {
namespace {

bool is_valid_length(std::size_t n) { return n != 0 && (n & (n - 1)) == 0 && n <= FftPlan::max_length; }

void require_length(const char* function, const char* what, std::size_t n) {
  if (!is_valid_length(n)) {
    throw std::invalid_argument(std::string(function) + ": " + what + " " + std::to_string(n) +
                                " is not a power of two from 1 to " + std::to_string(FftPlan::max_length));
  }
}

// std::complex<double> is laid out as double[2] ([complex.numbers]), so a span
// of N values is the packed array of 2N doubles the engine takes.
double* packed(std::span<std::complex<double>> values) { return reinterpret_cast<double*>(values.data()); }

}  // namespace

FftPlan::FftPlan(std::size_t length) {
  require_length("lindhard::FftPlan::FftPlan", "length", length);
  reserve(2 * length);
}

// The capacities fft/fft.hpp documents for transforms of up to n doubles: n/4
// twiddles (one slot kept when none is needed, so the pointer is a real one)
// and 2 + 2^floor((log2 n - 1)/2) index entries. Resizing keeps entry 0, the
// size of the last build, so the engine rebuilds exactly when it must.
void FftPlan::reserve(std::size_t doubles) {
  int log2n = 0;
  while ((std::size_t{1} << (log2n + 1)) <= doubles) ++log2n;
  const std::size_t index_size = 2 + (std::size_t{1} << ((log2n - 1) / 2));
  const std::size_t twiddle_size = std::max<std::size_t>(doubles / 4, 1);
  if (index_table_.size() < index_size) index_table_.resize(index_size, 0);
  if (twiddle_table_.size() < twiddle_size) twiddle_table_.resize(twiddle_size, 0.0);
}

void FftPlan::transform(std::span<std::complex<double>> values, Direction direction) {
  require_length("lindhard::FftPlan::transform", "length", values.size());
  const std::size_t n = 2 * values.size();
  reserve(n);
  complex_fft(static_cast<int>(n), direction, packed(values), index_table_.data(), twiddle_table_.data());
}

void FftPlan::transform_2d(std::span<std::complex<double>> values, std::size_t rows, std::size_t columns,
                           Direction direction) {
  const char* function = "lindhard::FftPlan::transform_2d";
  require_length(function, "rows", rows);
  require_length(function, "columns", columns);
  if (values.size() != rows * columns) {
    throw std::invalid_argument(std::string(function) + ": values.size() " + std::to_string(values.size()) +
                                " differs from rows * columns = " + std::to_string(rows * columns));
  }
  reserve(2 * std::max(rows, columns));
  rows_.resize(rows);
  for (std::size_t r = 0; r < rows; ++r) rows_[r] = packed(values) + 2 * columns * r;
  complex_fft_2d(static_cast<int>(rows), static_cast<int>(2 * columns), direction, rows_.data(),
                 index_table_.data(), twiddle_table_.data());
}

}  // namespace lindhard
