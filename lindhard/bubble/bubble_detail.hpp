// The bubble's internals, for its own sources and tests only.
#pragma once

#include <span>

#include <lindhard/bubble/bubble.hpp>

namespace lindhard::bubble_internal {

// The tests' way to damage a bubble's coefficients, so that they can see the
// certificate fail.
struct Access {
  static std::span<double> coefficients(Bubble& bubble);
};

}  // namespace lindhard::bubble_internal
