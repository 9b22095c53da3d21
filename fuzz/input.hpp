// Shared pieces of the fuzz harnesses: a reader that turns the fuzzer's bytes
// into ints and doubles, the checks a harness fails with, and FFT work tables
// allocated to exactly their documented capacities.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace lindhard::fuzz {

// Reads values front to back. Doubles are raw bit patterns, so infinities,
// NaNs with any payload, subnormals and signed zeros all occur. Once the bytes
// run out, ints and bytes read as 0 and doubles continue from a pseudo-random
// stream in (-1, 1) seeded by the input: a short input still fills a long
// transform with varied data, and every input reproduces exactly.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    for (std::size_t i = 0; i < size; ++i) checksum_ = (checksum_ ^ data[i]) * 0x100000001b3u;  // FNV-1a
    state_ = checksum_;
  }

  // A hash of the whole input, which almost any mutation changes.
  std::uint64_t checksum() const { return checksum_; }

  std::uint8_t byte() { return take<std::uint8_t>(); }
  int integer() { return take<int>(); }

  double real() {
    if (size_ - offset_ >= sizeof(double)) return take<double>();
    // splitmix64, then 53 bits and a sign bit as a value in (-1, 1).
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    z ^= z >> 31;
    const double magnitude = static_cast<double>(z >> 11) * 0x1p-53;
    return (z & 1u) != 0 ? -magnitude : magnitude;
  }

  // A non-finite pattern reads as 0, for routines whose limits ask for finite
  // arguments.
  double finite_real() {
    const double x = real();
    return std::isfinite(x) ? x : 0.0;
  }

  std::complex<double> complex_value() {
    const double re = real();
    return {re, real()};
  }

 private:
  template <class T>
  T take() {
    T value{};
    if (size_ - offset_ >= sizeof(T)) {
      std::memcpy(&value, data_ + offset_, sizeof(T));
      offset_ += sizeof(T);
    }
    return value;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
  std::uint64_t checksum_ = 0xcbf29ce484222325u;
  std::uint64_t state_;
};

// abort() rather than a return code, so libFuzzer saves the input as a crash.
inline void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline bool same_bits(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// The same bits, except that any NaN matches any NaN: which payload survives
// when two NaNs meet depends on the operand order, which is not the result.
inline bool same_bits_or_nan(double a, double b) {
  return same_bits(&a, &b, sizeof(double)) || (std::isnan(a) && std::isnan(b));
}

// Equal as numbers, NaN matching NaN, so +0 matches -0.
inline bool same_values(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Work tables for transforms of up to n doubles with exactly the documented
// capacities: n/4 twiddle doubles (none for n <= 8) and 2 + 2^floor((log2 n - 1)/2)
// index ints. Plain new[] of that count, so AddressSanitizer flags any access
// beyond it; a zero-length twiddle table is still a valid, unique pointer. The
// index table starts zeroed, which marks it as never built.
struct FftTables {
  explicit FftTables(int n)
      : index(new int[static_cast<std::size_t>(index_capacity(n))]()),
        twiddle(new double[static_cast<std::size_t>(n <= 8 ? 0 : n / 4)]) {}

  static int index_capacity(int n) {
    int log2_n = 0;
    while ((1 << log2_n) < n) ++log2_n;
    return 2 + (1 << ((log2_n - 1) / 2));
  }

  std::unique_ptr<int[]> index;
  std::unique_ptr<double[]> twiddle;
};

}  // namespace lindhard::fuzz
