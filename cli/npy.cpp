/*
 * Reads a band table from a .npy file into an NpyArray. The whole file is loaded into memory, then
 * its magic, version and header length are checked. The header's dict is then searched with entry
 * for descr, fortran_order and shape, and the data are decoded as little-endian doubles in C
 * order. Only little-endian float64, C-ordered arrays with two or three positive extents are
 * accepted, and the data bytes must match the shape exactly. Every refusal throws UsageError
 * through wrong, naming the path and the reason, so the first problem found ends the read.
 */
#include "npy.hpp"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "output.hpp"

namespace lindhard::cli {

namespace {

[[noreturn]] void wrong(const std::string& path, const std::string& what) {
  throw UsageError("--band " + path + ": " + what);
}

// The value of `key` in the header's Python dict literal, as written there
// ('<f8', False, (4, 5)), or "" when it is absent.
std::string entry(const std::string& header, const std::string& key) {
  // Finds the quoted key and takes the text after its colon. For "{'descr': '<f8',
  // 'fortran_order': False, 'shape': (4, 5), }" this gives "'<f8'" with its quotes, "False", and
  // "(4, 5)" with its parentheses, which is the form read_npy compares against and parses.
  const std::size_t at = header.find("'" + key + "'");
  if (at == std::string::npos) return "";
  std::size_t start = header.find(':', at);
  if (start == std::string::npos) return "";
  ++start;
  while (start < header.size() && header[start] == ' ') ++start;
  std::size_t end = start;
  // A tuple is read up to its first ')', because its inner commas would otherwise end the value
  // early.
  if (start < header.size() && header[start] == '(') {
    end = header.find(')', start);
    return end == std::string::npos ? "" : header.substr(start, end - start + 1);
  }
  while (end < header.size() && header[end] != ',' && header[end] != '}') ++end;
  std::string value = header.substr(start, end - start);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

}  // namespace

NpyArray read_npy(const std::string& path) {
  // A folder opens as a stream, and reading it then throws the library's own
  // message; say what is wrong instead.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) wrong(path, "is a folder, not a .npy file");
  std::ifstream in(path, std::ios::binary);
  if (!in) wrong(path, "cannot be read");
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) wrong(path, "cannot be read");
  // Ten bytes is the least a version 1 file can have: six of magic, two of version and two of
  // header length.
  if (bytes.size() < 10 || bytes.compare(0, 6, "\x93NUMPY") != 0) wrong(path, "is not a .npy file (no \\x93NUMPY magic)");
  const int major = static_cast<unsigned char>(bytes[6]), minor = static_cast<unsigned char>(bytes[7]);
  if (major < 1 || major > 3 || minor != 0) {
    wrong(path, "has .npy format version " + std::to_string(major) + "." + std::to_string(minor) +
                    ", not 1.0, 2.0 or 3.0");
  }
  std::size_t header_length = 0, start = 0;
  const auto byte = [&](std::size_t i) { return std::size_t(static_cast<unsigned char>(bytes[i])); };
  // Version 1 stores the header length in 2 little-endian bytes, versions 2 and 3 in 4; for
  // example the bytes 0x76 0x00 give 118.
  if (major == 1) {
    header_length = byte(8) | byte(9) << 8;
    start = 10;
  } else {
    if (bytes.size() < 12) wrong(path, "ends inside its header");
    header_length = byte(8) | byte(9) << 8 | byte(10) << 16 | byte(11) << 24;
    start = 12;
  }
  // The header length comes from the file itself, so it is checked against the bytes actually read
  // before substr uses it.
  if (bytes.size() < start + header_length) wrong(path, "ends inside its header");
  const std::string header = bytes.substr(start, header_length);
  if (header.empty() || header.front() != '{' || header.find('}') == std::string::npos) {
    wrong(path, "has a header that is not a dict: " + header.substr(0, 60));
  }
  const std::string descr = entry(header, "descr"), order = entry(header, "fortran_order"),
                    shape_text = entry(header, "shape");
  if (descr.empty() || order.empty() || shape_text.empty()) {
    wrong(path, "has a header without descr, fortran_order and shape");
  }
  if (descr != "'<f8'") wrong(path, "has dtype " + descr + ", not '<f8' (float64, little-endian)");
  if (order != "False") wrong(path, "is in Fortran order; save a C-ordered array (numpy.ascontiguousarray)");
  NpyArray array;
  // "(4, 5)", "(4, 5, 6)": integers between the parentheses.
  std::size_t count = 1;
  // Skips the '(' at position 0 and stops before the last character, the ')'. "(4,)" yields one
  // extent and "()" none; both are refused below.
  for (std::size_t i = 1; i + 1 < shape_text.size();) {
    if (shape_text[i] == ' ' || shape_text[i] == ',') {
      ++i;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(shape_text[i]))) wrong(path, "has a malformed shape " + shape_text);
    std::size_t extent = 0;
    for (; i + 1 < shape_text.size() && std::isdigit(static_cast<unsigned char>(shape_text[i])); ++i) {
      extent = extent * 10 + std::size_t(shape_text[i] - '0');
      // Each extent is capped at INT_MAX so that it fits the int kept in shape.
      if (extent > std::size_t(std::numeric_limits<int>::max())) wrong(path, "has an extent too large in " + shape_text);
    }
    array.shape.push_back(int(extent));
    count *= extent;
    // Capping the element count at 2^40 keeps count * 8 from overflowing in the size comparison
    // below.
    if (count > std::size_t(1) << 40) wrong(path, "has a shape too large: " + shape_text);
  }
  if (array.shape.size() != 2 && array.shape.size() != 3) {
    wrong(path, "has shape " + shape_text + "; a band table has 2 or 3 dimensions");
  }
  for (const int extent : array.shape) {
    if (extent < 1) wrong(path, "has an empty extent in shape " + shape_text);
  }
  const std::size_t data = start + header_length;
  // The data must match the shape exactly, so trailing bytes are refused as well. The earlier
  // header check guarantees bytes.size() >= data, so the subtraction cannot wrap.
  if (bytes.size() - data != count * sizeof(double)) {
    wrong(path, "holds " + std::to_string(bytes.size() - data) + " bytes of data; shape " + shape_text + " needs " +
                    std::to_string(count * sizeof(double)));
  }
  array.values.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t word = 0;
    // Byte b of each element lands at bit 8b, so the value is read as little-endian whatever the
    // host's byte order.
    for (int b = 7; b >= 0; --b) word = word << 8 | std::uint64_t(static_cast<unsigned char>(bytes[data + 8 * k + b]));
    const double value = std::bit_cast<double>(word);
    if (!std::isfinite(value)) {
      std::string index;
      std::size_t rest = k;
      // Unravels the flat index k into a C-order index, last axis fastest; with shape (4, 5), k =
      // 13 gives [2, 3].
      for (std::size_t d = array.shape.size(); d-- > 0;) {
        index = std::to_string(rest % std::size_t(array.shape[d])) + (index.empty() ? "" : ", ") + index;
        rest /= std::size_t(array.shape[d]);
      }
      wrong(path, "has a value that is not finite at [" + index + "]");
    }
    array.values[k] = value;
  }
  return array;
}

}  // namespace lindhard::cli
