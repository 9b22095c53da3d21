// Where lindhard-rpa writes, what it writes first, and how it shows progress.
#pragma once

#include <chrono>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <lindhard/model/parametric.hpp>

#include "options.hpp"

namespace lindhard::cli {

// Bad input: one line naming the option and the value; exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A write that failed: exit status 1.
struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The CSV's destination, by what --output names ("-": standard output).
//
// A regular file, or a name where nothing is yet, is written under a
// temporary name beside it and renamed over it once every byte is written
// and synced, so that a failed or interrupted run leaves what was there (and
// no partial file: SIGINT and SIGTERM remove it before the program dies of
// them). A symbolic link, or a chain of them, is followed to its end, which is
// replaced the same way: the link stays a link. Anything else (a device, a
// FIFO) is written in place, since replacing it would destroy it for whoever
// uses it. Opening throws UsageError when the destination cannot be used
// (exit 2, before any work is done): among others a regular file this user
// could not write, or that nobody may write (mode without any w bit, which
// even root is refused), unless `force` (--force) is given, as mv and cp
// treat a write-protected target. check() and commit() throw WriteError once
// a write has failed (exit 1).
class Output {
 public:
  explicit Output(const std::string& path, bool force = false);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  [[nodiscard]] std::FILE* stream() const { return stream_; }
  // The name under which the file is being written (the temporary beside the
  // target), for a writer that opens it by name (HDF5); empty for standard
  // output or a device.
  [[nodiscard]] const std::string& file() const { return temporary_; }
  // Throws WriteError when a write so far has failed: a full disk stops the
  // run at the row it hit, not after the last one.
  void check() const;
  void commit();

 private:
  enum class Kind { standard_output, replaced, in_place };
  Kind kind_ = Kind::standard_output;
  std::string path_;       // as given, for the messages
  std::string target_;     // the file the temporary replaces
  std::string temporary_;  // empty once committed or removed
  std::FILE* stream_ = nullptr;
};

// The shortest %g form of 6 to 17 significant digits that reads back as the
// same double, so that every printed value is exact, 0.05 stays 0.05 and 20
// stays 20 (not 2e+01).
[[nodiscard]] std::string number(double value);

// Whether a static response is past its instability: 1 - U chi0 <= 0 (chi_s,
// the Stoner criterion) or 1 + U chi0 <= 0 (chi_c, for U < 0), where the RPA
// denominators no longer describe a stable paramagnet.
[[nodiscard]] bool past_instability(double hubbard_u, std::complex<double> chi0);

// The CSV's first line is its column names, then the '#' header: pandas'
// read_csv(comment="#") and numpy's genfromtxt(names=True), which takes its
// names from the first line whatever it is, both read the file as it is. The
// header says how the file was made, so that it can be made again: model is
// the one computed with (mu solved for --density); with a list of U the
// header records the list, and a given density as held at every temperature.
// The model line names the square lattice's parameters, or the --band file
// and its shape.
void write_header(std::FILE* out, const std::string& columns, const std::string& subcommand,
                  const ModelOptions& options, const BandModel& model);

// The header line on the degenerate terms of the static responses.
void write_degenerate_terms(std::FILE* out, DegenerateTerms degenerate);

// A progress bar on standard error, drawn only when standard error is a
// terminal and only once the work has taken more than a second, so that short
// runs and runs with a redirected standard error print nothing.
class Progress {
 public:
  Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  void update(std::size_t done, std::size_t total);

 private:
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

}  // namespace lindhard::cli
