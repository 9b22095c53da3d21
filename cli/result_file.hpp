// The result files of lindhard-rpa (docs/formats.md): -o FILE.npz (numpy's
// .npz, npz.hpp) or -o FILE.h5 (HDF5 through the C library, hdf5_writer.hpp,
// where the build has it), the layout lindhard.save writes from Python, so that
// lindhard.load, numpy and h5py read them.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <lindhard/model/band.hpp>

#include "options.hpp"
#include "output.hpp"

namespace lindhard::cli {

// A JSON object built key by key in order. Its numbers, integers and texts
// are also the HDF5 file's root attributes; nested objects and lists are JSON
// only.
class Metadata {
 public:
  enum class Kind { number, integer, text, json };
  struct Entry {
    std::string key;
    Kind kind;
    double number = 0.0;
    long long integer = 0;
    std::string text;  // the text, or the JSON of an object or list
  };

  Metadata& number(const std::string& key, double value);
  Metadata& integer(const std::string& key, long long value);
  Metadata& text(const std::string& key, const std::string& value);
  Metadata& boolean(const std::string& key, bool value);
  Metadata& object(const std::string& key, const Metadata& value);
  Metadata& json(const std::string& key, const std::string& value);  // a list, say, as JSON text

  [[nodiscard]] std::string json() const;
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// A JSON number as Python's json reads it: the shortest exact form, Infinity,
// -Infinity or NaN.
[[nodiscard]] std::string json_number(double value);

// The metadata every result file carries: the format and its version, kind,
// the library's version, the command line (less --threads and --output, which
// change no value, so that the bytes do not depend on them), beta, mu, the
// density, U, the model (the square lattice's parameters, or a table's
// extents and the SHA-256 of its bytes, the table itself the member `band`),
// the density given, and the conventions. The subcommand adds its own keys.
[[nodiscard]] Metadata result_metadata(const std::string& kind, const ModelOptions& options, const BandModel& model);

class NpzWriter;
class Hdf5Writer;

// Whether --output names a result file (.npz or .h5) rather than a CSV.
[[nodiscard]] bool is_result_file(const std::string& path);

// The file behind an Output, by its suffix. Throws UsageError (exit 2, before
// any work when made first) for .h5 in a build without HDF5, or where HDF5
// cannot go (standard output, a device).
class ResultFile {
 public:
  ResultFile(Output& output, const std::string& path);
  // The refusals of the constructor, without creating anything: for the
  // subcommands to call before their work.
  static void check(const Output& output, const std::string& path);
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;
  ~ResultFile();

  // NAME holding values in C order with this shape ({} for a scalar).
  void add(const std::string& name, std::span<const std::complex<double>> values, std::vector<std::size_t> shape);
  void add(const std::string& name, std::span<const double> values, std::vector<std::size_t> shape);
  void add(const std::string& name, std::span<const std::int64_t> values, std::vector<std::size_t> shape);
  // The momenta of each axis, momenta_0 .. (2 pi i / L_d as the library computes them).
  void add_momenta(const BandModel& model);
  // The model's table as `band` when it is one (result_metadata records its digest).
  void add_band(const BandModel& model, const ModelOptions& options);
  // The metadata, then the file is complete and committed.
  void finish(const Metadata& metadata);

 private:
  Output& output_;
  // A bar on a terminal's standard error once a write has taken a second.
  Progress progress_;
  std::unique_ptr<NpzWriter> npz_;
  std::unique_ptr<Hdf5Writer> hdf5_;
};

}  // namespace lindhard::cli
