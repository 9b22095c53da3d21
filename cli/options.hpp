// What every subcommand of lindhard-rpa shares: the model's options, their
// checks, and the invocation recorded in each file's header.
#pragma once

#include <CLI/CLI.hpp>

#include <concepts>
#include <string>
#include <vector>

#include <lindhard/model/band.hpp>
#include <lindhard/model/parametric.hpp>

namespace lindhard::cli {

enum class Interactions { none, one, list };

// Which of the model's options a subcommand takes: only those it uses, so
// that an option it would ignore is refused instead of silently doing nothing.
struct Uses {
  Interactions interactions = Interactions::one;
  bool beta = true;     // ordering-temperature searches beta itself
  bool threads = true;  // pade sums on one thread
};

// The model and the options around it. A subcommand that takes a list of U
// (ordering-temperature) reads `interactions`; the others model.hubbard_u.
struct ModelOptions {
  ModelParameters model;
  std::vector<double> interactions{ModelParameters{}.hubbard_u};
  double density = 0.5;
  int threads = 0;
  std::string output = "-";
  bool force = false;  // --force: replace a write-protected --output
  Uses uses;
  CLI::Option* density_option = nullptr;  // set by add_model_options
  // --band FILE: a one-band table (.npy) instead of the square lattice.
  std::string band;
  CLI::Option* band_option = nullptr;  // set by add_model_options

  [[nodiscard]] bool density_given() const { return density_option != nullptr && density_option->count() > 0; }
  [[nodiscard]] bool band_given() const { return band_option != nullptr && band_option->count() > 0; }
};

// Adds the model's options that `uses` names to a subcommand, in the order
// --help shows them.
void add_model_options(CLI::App& command, ModelOptions& options, Uses uses);

// The model's options checked with their own names, before any work; the
// library's validation stays behind them as the last word. Throws UsageError.
void check_model_options(const ModelOptions& options);

// The model the subcommand computes with, one for both ways of giving it: the
// table of --band (read and checked, the file named in any error) or the
// square lattice of -L, --hopping, --next-hopping and --energy-offset, with
// --beta, -U and --chemical-potential; with `solve_density`, mu solved for
// --density when that was given. Throws UsageError naming the file or option.
[[nodiscard]] BandModel resolved_model(const ModelOptions& options, bool solve_density = true);

// The index and momentum fields of a q of the model, "ix,iy[,iz],qx,qy[,qz]",
// each momentum 2 pi i_d/L_d as the library computes it; and their names.
[[nodiscard]] std::string q_fields(const BandModel& model, const int (&index)[3]);
[[nodiscard]] std::string q_columns(const BandModel& model);

// Throws UsageError "OPTION: WHAT, got VALUE", VALUE as the user would have
// typed it.
[[noreturn]] void bad(const std::string& option, const std::string& what, double value);
[[noreturn]] void bad(const std::string& option, const std::string& what, const std::string& value);
// An integer as typed (100000, not 1e+05).
template <std::integral Integer>
[[noreturn]] void bad(const std::string& option, const std::string& what, Integer value) {
  bad(option, what, std::to_string(value));
}

// The invocation as typed (quoted where a shell would need it), for headers.
void record_command_line(int argc, char** argv);
[[nodiscard]] const std::string& command_line();

// One line: newlines become spaces, trailing spaces go.
[[nodiscard]] std::string one_line(std::string text);

}  // namespace lindhard::cli
