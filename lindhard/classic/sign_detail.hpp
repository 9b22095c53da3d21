// The original interface's int sign read as the typed core's Direction.
#pragma once

#include <limits>

#include <lindhard/fft/direction.hpp>

namespace lindhard::classic_internal {

// sign >= 0, zero included, is the exponent exp(+...), Direction::backward;
// sign < 0 is exp(-...), Direction::forward. Only the sign of `sign` matters.
constexpr Direction direction_of_sign(int sign) { return sign < 0 ? Direction::forward : Direction::backward; }

// The FFT sign -direction of the lattice transforms. INT_MIN has no negation;
// INT_MAX stands in for it, being likewise positive and not +1, so fourier_8x8
// warns and picks the positive kernel exactly as for the true negation.
constexpr int sign_for_direction(int direction) {
  return direction == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -direction;
}

}  // namespace lindhard::classic_internal
