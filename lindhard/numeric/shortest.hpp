// How messages quote a number: the shortest text that reads back as the same
// double, as the user would have typed it (0.3, not 0.29999999999999999), and
// exact all the same.
#pragma once

#include <charconv>
#include <complex>
#include <string>

namespace lindhard {

[[nodiscard]] inline std::string shortest(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// "(re, im)".
[[nodiscard]] inline std::string shortest(std::complex<double> value) {
  return '(' + shortest(value.real()) + ", " + shortest(value.imag()) + ')';
}

}  // namespace lindhard
