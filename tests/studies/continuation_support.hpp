// Inputs shared by the tests of the continued response, in every precision.
#pragma once

#include <complex>
#include <vector>

#include <lindhard/model/parametric.hpp>

namespace lindhard::test {

// Half filling of the nearest-neighbour band (offset 0, mu 0).
inline ModelParameters half_filled(int lattice_size, double beta) {
  ModelParameters p;
  p.lattice_size = lattice_size;
  p.beta = beta;
  p.energy_offset = 0;
  return p;
}

// `count` points evenly over [-half_width, half_width], delta above the axis.
inline std::vector<std::complex<double>> real_axis(double half_width, int count, double delta) {
  std::vector<std::complex<double>> w;
  for (int i = 0; i < count; ++i) w.emplace_back(-half_width + 2 * half_width * i / (count - 1), delta);
  return w;
}

}  // namespace lindhard::test
