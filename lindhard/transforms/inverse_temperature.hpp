// The check every transform that takes an inverse temperature makes, for the
// layers over them that check first (the original interface,
// classic/lattice.hpp), so that one message says what is wrong.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

#include <lindhard/numeric/shortest.hpp>

namespace lindhard {

// Returns when beta is positive and finite; otherwise throws
// std::invalid_argument "lindhard::<function>: beta = <beta> must be positive
// and finite", beta written as the shortest decimal that reads back exactly.
inline void require_inverse_temperature(const char* function, double beta) {
  if (beta > 0.0 && std::isfinite(beta)) return;
  throw std::invalid_argument(std::string("lindhard::") + function + ": beta = " + shortest(beta) +
                              " must be positive and finite");
}

}  // namespace lindhard
