/*
 * Writes NPZ or HDF5 result files and builds their JSON metadata. Metadata keeps its entries in
 * insertion order and renders them as one JSON object. result_metadata fills in the fields shared
 * by every kind of result. ResultFile picks a writer from the path's ending and forwards each add
 * to it, checking the Output after every array. finish then writes the metadata and commits, so
 * its calls go construct, add as needed, finish.
 */
#include "result_file.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>

#include <lindhard/config.hpp>
#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>

#include "npz.hpp"
#include "sha256.hpp"
#if LINDHARD_HAS_HDF5
#include "hdf5_writer.hpp"
#else
namespace lindhard::cli {
class Hdf5Writer {};  // never made: check() refuses .h5 first
}  // namespace lindhard::cli
#endif

namespace lindhard::cli {
namespace {

std::string json_text(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// The command line without --threads and --output (and their values), which
// change no value: a file's bytes depend on neither.
std::string without_threads(const std::string& line) {
  std::istringstream words(line);
  std::string kept, word;
  while (words >> word) {
    if (word == "--threads" || word == "-o" || word == "--output") {
      words >> word;
      continue;
    }
    if (word.rfind("--threads=", 0) == 0 || word.rfind("--output=", 0) == 0) continue;
    kept += (kept.empty() ? "" : " ") + word;
  }
  return kept;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// NaN and the infinities are not JSON numbers, so they are written as the tokens NaN and Infinity,
// which Python's json module reads.
std::string json_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return number(value);
}

// Each setter appends without looking for the key, so setting a key twice emits it twice in
// json().
Metadata& Metadata::number(const std::string& key, double value) {
  entries_.push_back({key, Kind::number, value, 0, {}});
  return *this;
}
Metadata& Metadata::integer(const std::string& key, long long value) {
  entries_.push_back({key, Kind::integer, 0.0, value, {}});
  return *this;
}
Metadata& Metadata::text(const std::string& key, const std::string& value) {
  entries_.push_back({key, Kind::text, 0.0, 0, value});
  return *this;
}
Metadata& Metadata::boolean(const std::string& key, bool value) { return json(key, value ? "true" : "false"); }
// Nests by rendering the child now, so later changes to value do not reach this entry.
Metadata& Metadata::object(const std::string& key, const Metadata& value) { return json(key, value.json()); }
Metadata& Metadata::json(const std::string& key, const std::string& value) {
  entries_.push_back({key, Kind::json, 0.0, 0, value});
  return *this;
}

std::string Metadata::json() const {
  std::string out = "{";
  for (const Entry& e : entries_) {
    // The ", " separator is added only once out holds more than its opening "{".
    out += (out.size() > 1 ? ", " : "") + json_text(e.key) + ": ";
    switch (e.kind) {
      case Kind::number: out += json_number(e.number); break;
      case Kind::integer: out += std::to_string(e.integer); break;
      case Kind::text: out += json_text(e.text); break;
      case Kind::json: out += e.text; break;
    }
  }
  return out + "}";
}

// The square lattice's parameters come from options as given, while chemical_potential and density
// come from the resolved model, so a --density run records the solved mu.
Metadata result_metadata(const std::string& kind, const ModelOptions& options, const BandModel& m) {
  Metadata out;
  out.text("format", "lindhard-result").integer("format_version", 1).text("kind", kind);
  out.text("version", LINDHARD_VERSION).text("command", without_threads(command_line()));
  out.number("beta", m.beta).number("chemical_potential", m.chemical_potential);
  out.number("density", density(m)).number("hubbard_u", m.hubbard_u);
  Metadata model;
  if (options.band_given()) {
    std::string extents;
    for (const int e : m.band.extents()) extents += (extents.empty() ? "" : ", ") + std::to_string(e);
    Sha256 digest;
    // The digest covers the raw bytes of the energies, so the same table in another byte order
    // hashes differently.
    digest.update(m.band.energies().data(), m.band.energies().size_bytes());
    model.text("lattice", "band").json("extents", "[" + extents + "]").text("sha256", digest.hex());
  } else {
    const ModelParameters& p = options.model;
    model.text("lattice", "square").integer("lattice_size", p.lattice_size).number("hopping", p.hopping);
    model.number("next_hopping", p.next_hopping).number("energy_offset", p.energy_offset);
  }
  out.object("model", model);
  // Present only when --density was given, since otherwise density records the value computed from
  // mu.
  if (options.density_given()) out.number("density_given", options.density);
  Metadata conventions;
  conventions.integer("fourier_sign", -1).boolean("chi0_per_spin", true).text("hopping_sign", "plus");
  conventions.text("momentum_grid", "2 pi i / L");
  return out.object("conventions", conventions);
}

bool is_result_file(const std::string& path) { return ends_with(path, ".npz") || ends_with(path, ".h5"); }

void ResultFile::check(const Output& output, const std::string& path) {
  // Only .h5 has requirements here: NPZ can be written to any stream, including standard output.
  if (!ends_with(path, ".h5")) return;
  if (!LINDHARD_HAS_HDF5) {
    throw UsageError("--output: " + path + ": this build writes no HDF5 (it needs libhdf5-dev when configured); "
                     "write .npz or .csv");
  }
  // An empty file() means standard output or a device, which have no name for the HDF5 writer to
  // open.
  if (output.file().empty()) {
    throw UsageError("--output: " + path + ": HDF5 writes to a file, not to standard output or a device");
  }
}

ResultFile::ResultFile(Output& output, const std::string& path) : output_(output) {
  check(output, path);
  // NPZ writes through the open stream. Any other ending goes to HDF5 in a build that has it,
  // writing by the temporary's name.
  if (ends_with(path, ".npz")) {
    npz_ = std::make_unique<NpzWriter>(output.stream());
    npz_->progress = [this](std::size_t done, std::size_t total) { progress_.update(done, total); };
    return;
  }
#if LINDHARD_HAS_HDF5
  hdf5_ = std::make_unique<Hdf5Writer>(output.file());
  hdf5_->progress = [this](std::size_t done, std::size_t total) { progress_.update(done, total); };
#endif
}

ResultFile::~ResultFile() = default;

void ResultFile::add(const std::string& name, std::span<const std::complex<double>> values,
                     std::vector<std::size_t> shape) {
  if (npz_) npz_->add(name, values, shape);
#if LINDHARD_HAS_HDF5
  if (hdf5_) hdf5_->add(name, values, shape);
#endif
  // Checked after each array, so a write failure stops the run at this array rather than at
  // finish.
  output_.check();
}

void ResultFile::add(const std::string& name, std::span<const double> values, std::vector<std::size_t> shape) {
  if (npz_) npz_->add(name, values, shape);
#if LINDHARD_HAS_HDF5
  if (hdf5_) hdf5_->add(name, values, shape);
#endif
  output_.check();
}

void ResultFile::add(const std::string& name, std::span<const std::int64_t> values, std::vector<std::size_t> shape) {
  if (npz_) npz_->add(name, values, shape);
#if LINDHARD_HAS_HDF5
  if (hdf5_) hdf5_->add(name, values, shape);
#endif
  output_.check();
}

void ResultFile::add_momenta(const BandModel& model) {
  const auto extents = model.band.extents();
  for (std::size_t d = 0; d < extents.size(); ++d) {
    // One axis per dimension of the band table: dimension d with extent n gets n momenta, stored
    // as momenta_d.
    std::vector<double> momenta(static_cast<std::size_t>(extents[d]));
    for (int i = 0; i < extents[d]; ++i) momenta[std::size_t(i)] = grid_momentum(i, extents[d]);
    add("momenta_" + std::to_string(d), momenta, {momenta.size()});
  }
}

void ResultFile::add_band(const BandModel& model, const ModelOptions& options) {
  // The square lattice's band follows from its parameters in the metadata, so only a --band table
  // is stored.
  if (!options.band_given()) return;
  const auto extents = model.band.extents();
  add("band", model.band.energies(), std::vector<std::size_t>(extents.begin(), extents.end()));
}

void ResultFile::finish(const Metadata& metadata) {
  if (npz_) {
    // In NPZ the metadata is one more entry, the JSON text under "metadata", written before the
    // archive is finished.
    npz_->add_text("metadata", metadata.json());
    npz_->finish();
  }
#if LINDHARD_HAS_HDF5
  if (hdf5_) hdf5_->finish(metadata);
  // Resetting the writer closes the HDF5 file before commit renames the temporary over the target.
  hdf5_.reset();
#endif
  output_.check();
  // Commits only after the final check, so a failed write leaves the target as it was.
  output_.commit();
}

}  // namespace lindhard::cli
