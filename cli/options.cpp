/*
 * Builds the model options every subcommand shares, checks them, and turns them into the BandModel
 * the subcommand computes with. add_model_options binds options to fields of a ModelOptions and
 * keeps the --band and --density option handles there, so that band_given and density_given can
 * later ask the parser whether the user typed them. check_model_options then refuses bad values
 * under the option's own name, and resolved_model reads the --band table or builds the square
 * lattice, validates it, and may solve mu for --density. record_command_line must run before any
 * callback reads command_line.
 */
#include "options.hpp"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/numeric/shortest.hpp>

#include "npy.hpp"
#include "output.hpp"

namespace lindhard::cli {

namespace {

// Set once in main, before parsing; read by the subcommands' callbacks.
std::string recorded_command_line = "lindhard-rpa";

}  // namespace

void add_model_options(CLI::App& command, ModelOptions& o, Uses uses) {
  ModelParameters& m = o.model;
  // Kept so that write_header can tell later which of these options the subcommand took.
  o.uses = uses;
  const bool list = uses.interactions == Interactions::list;
  auto* size = command.add_option("-L,--lattice-size", m.lattice_size, "sites along each axis of the L x L lattice (L >= 1)");
  if (uses.beta) command.add_option("--beta", m.beta, "inverse temperature 1/T (k_B = 1), > 0");
  // With a list, -U fills o.interactions split at commas and leaves m.hubbard_u alone; with
  // Interactions::none no -U exists, so the parser refuses it.
  if (list) {
    command.add_option("-U,--hubbard-u", o.interactions, "on-site interaction U, one value or a list U1,U2,...")
        ->delimiter(',');
  } else if (uses.interactions == Interactions::one) {
    command.add_option("-U,--hubbard-u", m.hubbard_u, "on-site interaction U of the RPA responses");
  }
  auto* hopping = command.add_option("--hopping", m.hopping, "nearest-neighbour hopping t (the energy unit is |t|)");
  auto* next = command.add_option("--next-hopping", m.next_hopping, "next-nearest-neighbour (diagonal) hopping t'");
  auto* offset = command.add_option("--energy-offset", m.energy_offset, "constant added to every band energy");
  // --band excludes only the four square-lattice options; --beta, -U and --chemical-potential
  // still apply and given_model passes them on with the table.
  o.band_option = command
                      .add_option("--band", o.band,
                                  "any one-band lattice: a .npy file of float64 band energies (C order, 2 or 3 "
                                  "dimensions), element [i,j(,l)] at k = 2 pi (i/L1, j/L2(, l/L3)), instead of the "
                                  "square lattice's -L, --hopping, --next-hopping and --energy-offset")
                      ->type_name("FILE")
                      ->excludes(size)
                      ->excludes(hopping)
                      ->excludes(next)
                      ->excludes(offset);
  auto* mu = command.add_option("--chemical-potential", m.chemical_potential,
                                "chemical potential mu, subtracted from every band energy");
  // density_given asks the option's count, not the value, so the default 0.5 in ModelOptions never
  // counts as given.
  o.density_option = command
                         .add_option("--density", o.density,
                                     list ? "electrons per site and spin, in (0, 1), held at every temperature "
                                            "searched (mu solved for it) instead of a fixed --chemical-potential"
                                          : "electrons per site and spin, in (0, 1); sets mu (at the given --beta) "
                                            "instead of --chemical-potential")
                         ->excludes(mu)
                         ->default_str("");
  if (uses.threads) command.add_option("--threads", o.threads, "worker threads; 0 takes every core");
  command
      .add_option("-o,--output", o.output,
                  "write the CSV to FILE, - for standard output; a file is replaced only once complete (a "
                  "symbolic link is followed), a device or FIFO written in place")
      ->type_name("FILE");
  command.add_flag("--force", o.force,
                   "replace an --output file that is write-protected (refused otherwise, as mv and cp ask first)");
}

void check_model_options(const ModelOptions& o) {
  const ModelParameters& m = o.model;
  if (m.lattice_size < 1 || m.lattice_size > MAX_LATTICE_SIZE) {
    bad("--lattice-size", "must be between 1 and " + std::to_string(MAX_LATTICE_SIZE), m.lattice_size);
  }
  // Written as !(beta > 0) so that NaN, for which every comparison is false, is refused too.
  if (!(m.beta > 0.0) || !std::isfinite(m.beta)) bad("--beta", "must be positive and finite", m.beta);
  const std::pair<const char*, double> finite[] = {{"--hubbard-u", m.hubbard_u},
                                                   {"--hopping", m.hopping},
                                                   {"--next-hopping", m.next_hopping},
                                                   {"--energy-offset", m.energy_offset},
                                                   {"--chemical-potential", m.chemical_potential}};
  for (const auto& [option, value] : finite) {
    if (!std::isfinite(value)) bad(option, "must be finite", value);
  }
  for (const double u : o.interactions) {
    if (!std::isfinite(u)) bad("--hubbard-u", "must be finite", u);
  }
  // Checked only when --density was typed; the same negated form refuses NaN.
  if (o.density_given() && !(o.density > 0.0 && o.density < 1.0)) {
    bad("--density", "must lie strictly between 0 and 1", o.density);
  }
  if (o.threads < 0) bad("--threads", "must be 0 (every core) or more", o.threads);
  if (o.output.empty()) bad("--output", "must name a file, or - for standard output", "''");
}

namespace {

// The table of --band, or the square lattice's, with --beta, -U and --chemical-potential.
BandModel given_model(const ModelOptions& o) {
  // Without --band the library's validate checks the raw parameters before band_model builds the
  // lattice; read_npy already throws UsageError naming the file.
  if (!o.band_given()) {
    validate(o.model);
    return band_model(o.model);
  }
  const NpyArray table = read_npy(o.band);
  std::optional<Band> band;
  // The optional lets Band be built inside the try and used after it; its invalid_argument is
  // rethrown with the file's name.
  try {
    band.emplace(table.shape, table.values);
  } catch (const std::invalid_argument& error) {
    throw UsageError("--band " + o.band + ": " + error.what());
  }
  return BandModel{*band, o.model.beta, o.model.hubbard_u, o.model.chemical_potential};
}

}  // namespace

BandModel resolved_model(const ModelOptions& o, bool solve_density) {
  const BandModel m = given_model(o);
  validate(m);
  // Unchanged when the caller holds density itself (solve_density false) or no --density was
  // typed.
  if (!solve_density || !o.density_given()) return m;
  try {
    // at_density gives the model with mu solved for the filling; its failure becomes a usage error
    // under --density.
    return at_density(m, o.density);
  } catch (const std::invalid_argument&) {
    // The library's message quotes the double in 17 digits and names its own
    // parameter; the user typed --density and its text.
    bad("--density", "no chemical potential gives this filling to 1e-12 at --beta " + shortest(m.beta), o.density);
  }
}

// Only the first dimensions() entries of index are used, so a 2-D band ignores index[2] and gives
// four fields, matching q_columns.
std::string q_fields(const BandModel& m, const int (&index)[3]) {
  const auto extents = m.band.extents();
  std::string indices, momenta;
  for (std::size_t d = 0; d < extents.size(); ++d) {
    indices += (d ? "," : "") + std::to_string(index[d]);
    momenta += (d ? "," : "") + number(grid_momentum(index[d], extents[d]));
  }
  return indices + "," + momenta;
}

std::string q_columns(const BandModel& m) { return m.band.dimensions() == 3 ? "ix,iy,iz,qx,qy,qz" : "ix,iy,qx,qy"; }

// The value as shortest formats it, not in 17 digits.
void bad(const std::string& option, const std::string& what, double value) { bad(option, what, shortest(value)); }

void bad(const std::string& option, const std::string& what, const std::string& value) {
  throw UsageError(option + ": " + what + ", got " + value);
}

void record_command_line(int argc, char** argv) {
  std::string line = "lindhard-rpa";
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // A word goes bare only when non-empty and free of shell-special characters; otherwise it is
    // wrapped in single quotes, so --band "my file.npy" records 'my file.npy'.
    const bool plain = !word.empty() && word.find_first_of(" \t\n'\"\\$`*?#;&|<>()") == std::string::npos;
    line += ' ';
    line += plain ? word : "'" + word + "'";
  }
  // An argument holding a newline would otherwise break the header's one-line field.
  recorded_command_line = one_line(line);
}

const std::string& command_line() { return recorded_command_line; }

// For "a\nb \n": the newlines become spaces, giving "a b  ", and the trailing spaces go, giving "a
// b".
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace lindhard::cli
