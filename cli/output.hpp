// Where lindhard-rpa writes, what it writes first, and how it shows progress.
#pragma once

#include <chrono>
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

// The CSV's destination: standard output, or the file named by --output.
// A file is written under a temporary name in its own folder and renamed over
// the final name only once every byte has been written and flushed, so that a
// failed or interrupted run never leaves a partial file under the name asked
// for (nor touches a file already there). Opening throws UsageError when the
// file cannot be created (exit 2, before any work is done); commit() throws
// WriteError when the output could not be written in full (exit 1).
class Output {
 public:
  explicit Output(const std::string& path);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  [[nodiscard]] std::FILE* stream() const { return stream_; }
  void commit();

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
};

// The shortest %g form of 6 to 17 significant digits that reads back as the
// same double, so that every printed value is exact, 0.05 stays 0.05 and 20
// stays 20 (not 2e+01).
[[nodiscard]] std::string number(double value);

// The '#' header: how the file was made, so that it can be made again. model
// is the one computed with (mu solved for --density); with a list of U the
// header records the list, and a given density as held at every temperature.
void write_header(std::FILE* out, const std::string& subcommand, const ModelOptions& options,
                  const ModelParameters& model, Interactions interactions);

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
