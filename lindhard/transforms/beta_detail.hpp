// The check shared by every transform that takes an inverse temperature.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

#include <lindhard/numeric/shortest.hpp>

namespace lindhard::detail {

inline void require_inverse_temperature(const char* function, double beta) {
  if (beta > 0.0 && std::isfinite(beta)) return;
  throw std::invalid_argument(std::string("lindhard::") + function + ": beta = " + shortest(beta) +
                              " must be positive and finite");
}

}  // namespace lindhard::detail
