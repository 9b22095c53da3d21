// The check shared by every transform that takes an inverse temperature.
#pragma once

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace lindhard::detail {

inline void require_inverse_temperature(const char* function, double beta) {
  if (beta > 0.0 && std::isfinite(beta)) return;
  std::ostringstream message;
  message.precision(17);
  message << "lindhard::" << function << ": beta = " << beta << " must be positive and finite";
  throw std::invalid_argument(message.str());
}

}  // namespace lindhard::detail
