// A result file in HDF5 through the C library, in the layout lindhard.save
// writes through h5py (docs/formats.md): one dataset per member (complex
// values as h5py's compound of r and i), the metadata's JSON as the root
// attribute `metadata`, its numbers and texts as root attributes of their own
// and the conventions as `conventions.NAME`. No times are recorded, so the
// bytes depend on the result only; the data go out in pieces of at most
// 16 MiB. Built only with HDF5 (LINDHARD_HAS_HDF5); failures throw WriteError.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "result_file.hpp"

namespace lindhard::cli {

class Hdf5Writer {
 public:
  // Creates (truncates) the file at path.
  explicit Hdf5Writer(const std::string& path);
  Hdf5Writer(const Hdf5Writer&) = delete;
  Hdf5Writer& operator=(const Hdf5Writer&) = delete;
  ~Hdf5Writer();

  void add(const std::string& name, std::span<const std::complex<double>> values, const std::vector<std::size_t>& shape);
  void add(const std::string& name, std::span<const double> values, const std::vector<std::size_t>& shape);
  void add(const std::string& name, std::span<const std::int64_t> values, const std::vector<std::size_t>& shape);
  // The attributes, then the file is closed.
  void finish(const Metadata& metadata);

  // Called after each piece of a dataset with the bytes done and in all of it.
  std::function<void(std::size_t, std::size_t)> progress;

 private:
  void dataset(const std::string& name, long long memory_type, std::size_t element, const void* data,
               const std::vector<std::size_t>& shape);
  std::string path_;
  long long file_ = -1;  // hid_t, kept out of this header
};

}  // namespace lindhard::cli
