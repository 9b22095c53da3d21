// SHA-256 (FIPS 180-4), for the digest a result file records of the band
// table it was computed from: the same hex digest as Python's hashlib of the
// table's bytes (little-endian float64, C order).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lindhard::cli {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, std::size_t bytes);
  // The digest as 64 lowercase hex digits; nothing may be added after it.
  [[nodiscard]] std::string hex();

 private:
  void block(const unsigned char* data);
  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_ = 0;  // bytes
};

}  // namespace lindhard::cli
