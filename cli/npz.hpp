// numpy's .npz written without numpy: a zip archive of .npy members, stored
// (not compressed), as numpy.savez writes it, so that numpy.load reads it
// directly. The bytes depend only on what is added: every member's time is the
// zip format's earliest (1980-01-01 00:00), so that the same result gives the
// same file whatever the machine, the thread count or the number of ranks.
// Members and the archive stay below 4 GiB (no zip64); a larger one is
// refused before anything is written.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lindhard::cli {

class NpzWriter {
 public:
  // Writes to out, which stays the caller's; check the stream for errors.
  explicit NpzWriter(std::FILE* out) : out_(out) {}

  // NAME.npy holding values in C order with this shape.
  void add(const std::string& name, std::span<const std::complex<double>> values, std::vector<std::size_t> shape);
  void add(const std::string& name, std::span<const double> values, std::vector<std::size_t> shape);
  void add(const std::string& name, std::span<const std::int64_t> values, std::vector<std::size_t> shape);
  // NAME.npy holding one string (a 0-d array of numpy's unicode dtype); ASCII.
  void add_text(const std::string& name, const std::string& text);

  // The central directory; nothing may be added after it.
  void finish();

  // Called after each piece of a write with the bytes done and in all of it.
  std::function<void(std::size_t, std::size_t)> progress;

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
  };
  void member(const std::string& name, const std::string& descr, const std::vector<std::size_t>& shape,
              const unsigned char* data, std::size_t bytes);
  void put(const void* data, std::size_t bytes);

  std::FILE* out_;
  std::vector<Entry> entries_;
  std::uint64_t written_ = 0;
};

}  // namespace lindhard::cli
