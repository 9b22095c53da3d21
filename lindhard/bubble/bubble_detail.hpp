// The bubble's internals, for its own sources and tests only.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include <lindhard/bubble/bubble.hpp>
#include <lindhard/fft/direction.hpp>
#include <lindhard/fft/fft_plan.hpp>

namespace lindhard::bubble_internal {

// The unnormalised FFT of a row-major array of the given 2 or 3 extents in
// place (fft/fft_plan.hpp's sign), with the plan's tables; `line` is scratch
// of the first extent's length.
void lattice_fft(FftPlan& plan, std::span<std::complex<double>> data, std::span<const int> extents,
                 Direction direction, std::vector<std::complex<double>>& line);

// The tests' way to damage a bubble's coefficients, so that they can see the
// certificate fail.
struct Access {
  static std::span<double> coefficients(Bubble& bubble);
};

}  // namespace lindhard::bubble_internal
