// A small reader of the .npy files --band takes: float64 little-endian, C
// order, 2 or 3 dimensions (numpy.save of a float64 array), versions 1.0 to
// 3.0 of the format. Everything else is refused with what is wrong.
#pragma once

#include <string>
#include <vector>

namespace lindhard::cli {

struct NpyArray {
  std::vector<int> shape;
  std::vector<double> values;  // row-major
};

// Throws UsageError "--band PATH: WHAT" naming the file and what is wrong:
// it cannot be read, its magic, version, header, dtype, shape or order is not
// the above, its size disagrees with the shape, or a value is not finite.
[[nodiscard]] NpyArray read_npy(const std::string& path);

}  // namespace lindhard::cli
