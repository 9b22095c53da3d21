// tpsc: the two-particle self-consistent approximation, one line per U of the
// list at the model's density and temperature, with the sum rules' residuals.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <lindhard/model/band.hpp>
#include <lindhard/tpsc/tpsc.hpp>

#include "options.hpp"
#include "output.hpp"
#include "ranks.hpp"
#include "result_file.hpp"
#include "subcommands.hpp"

namespace lindhard::cli {
namespace {

// Filled by the options setup_tpsc declares, and shared with its callback.
struct Options {
  ModelOptions common;
  // Defaults to the library's own tolerance, which --epsilon then shows.
  double epsilon = TpscOptions{}.epsilon;
  bool level1_only = false;
};

void run(Options& o) {
  // The first U of the list goes into the model so that the model checks see one.
  o.common.model.hubbard_u = o.common.interactions.front();
  check_model_options(o.common);
  // Written as a negated range test so that NaN fails too, since every comparison with NaN is
  // false.
  if (!(o.epsilon >= 1e-15 && o.epsilon <= 1e-2)) bad("--epsilon", "must be in [1e-15, 1e-2]", o.epsilon);
  for (const double u : o.common.interactions)
    if (!(u > 0.0)) bad("--u", "must be positive for tpsc", u);
  // The density, when given, is solved by Tpsc itself (mu1).
  BandModel model = resolved_model(o.common, false);
  Output output(o.common.output, o.common.force);
  // An output that cannot take the result file is refused here, before any U is computed.
  ResultFile::check(output, o.common.output);  // before any work
  const bool file = is_result_file(o.common.output);
  // Without a CSV the rows go nowhere; the values go to the result file.
  std::FILE* out = file ? std::tmpfile() : output.stream();
  if (out == nullptr) throw WriteError("no scratch file for the rows");
  // lindhard.tpsc_result's members, one value per U.
  const char* names[] = {"temperature", "density", "spin_vertex", "charge_vertex", "double_occupancy",
                         "chemical_potential", "chemical_potential_level2", "trace_sigma_g1", "trace_sigma_g2",
                         "spin_correlation_length", "residual_spin", "residual_charge"};
  // One column per entry of names; row below must list its values in the same order, which differs
  // from the CSV's order (temperature before density). hubbard_u is not among them and is added
  // from the list itself.
  std::vector<std::vector<double>> columns(std::size(names));
  write_header(out,
               "hubbard_u,density,temperature,spin_vertex,charge_vertex,double_occupancy,chemical_potential,"
               "chemical_potential_level2,trace_sigma_g1,trace_sigma_g2,spin_correlation_length,residual_spin,"
               "residual_charge",
               "tpsc", o.common, model);
  std::fputs(
      "# TPSC (Vilk and Tremblay): U_sp and U_ch from the local spin and charge sum rules with U_sp = 4 U D / n^2, "
      "n both spins (particle-hole symmetry for n > 1); every frequency sum through the compact imaginary-time "
      "basis; residuals = left minus right side of the spin and charge rules; level 2: mu2 holds n for G2, "
      "trace_sigma_g1 = U D - U n^2/4 by construction; xi_sp the second moment of chi_sp(q, 0) at its peak\n",
      out);
  TpscOptions options;
  options.epsilon = o.epsilon;
  options.level2 = !o.level1_only;
  options.threads = o.common.threads;
  // Tpsc receives twice the given density: 0.5 becomes 1.0.
  if (o.common.density_given()) options.density = 2.0 * o.common.density;
  // Each U builds a new Tpsc from the same model and options; only hubbard_u changes between them.
  for (const double u : o.common.interactions) {
    model.hubbard_u = u;
    const Tpsc tpsc(model, options);
    // The temperature is 1 / beta: beta = 10 gives 0.1.
    const double row[] = {1.0 / model.beta, tpsc.density(), tpsc.spin_vertex(), tpsc.charge_vertex(),
                          tpsc.double_occupancy(), tpsc.chemical_potential(), tpsc.chemical_potential_level2(),
                          tpsc.trace_sigma_g1(), tpsc.trace_sigma_g2(), tpsc.spin_correlation_length(),
                          tpsc.sum_rule_residuals()[0], tpsc.sum_rule_residuals()[1]};
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c].push_back(row[c]);
    std::fprintf(out, "%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n", number(u).c_str(), number(tpsc.density()).c_str(),
                 number(1.0 / model.beta).c_str(), number(tpsc.spin_vertex()).c_str(),
                 number(tpsc.charge_vertex()).c_str(), number(tpsc.double_occupancy()).c_str(),
                 number(tpsc.chemical_potential()).c_str(), number(tpsc.chemical_potential_level2()).c_str(),
                 number(tpsc.trace_sigma_g1()).c_str(), number(tpsc.trace_sigma_g2()).c_str(),
                 number(tpsc.spin_correlation_length()).c_str(), number(tpsc.sum_rule_residuals()[0]).c_str(),
                 number(tpsc.sum_rule_residuals()[1]).c_str());
    // The check applies only to the CSV, since in the other case out is the scratch file and not
    // the output's stream.
    if (!file) output.check();
  }
  // A CSV is complete here; the result file path goes on below.
  if (!file) return output.commit();
  // Closing the scratch file discards its rows.
  std::fclose(out);
  ResultFile result(output, o.common.output);
  const auto& us = o.common.interactions;
  result.add("hubbard_u", us, {us.size()});
  for (std::size_t c = 0; c < columns.size(); ++c) result.add(names[c], columns[c], {us.size()});
  // The loop left the last U in the model; the metadata gets the first, as the header did.
  model.hubbard_u = us.front();  // the model's, as the header's
  Metadata metadata = result_metadata("tpsc", o.common, model);
  metadata.number("epsilon", o.epsilon).boolean("level2", !o.level1_only);
  result.finish(metadata);
}

}  // namespace

// The options live in a shared_ptr so that the callback, which runs after this returns, still owns
// what CLI11 writes into.
void setup_tpsc(CLI::App& app) {
  auto o = std::make_shared<Options>();
  auto* tpsc = app.add_subcommand(
      "tpsc", "the two-particle self-consistent approximation: U_sp, U_ch, D, mu2, the traces, one line per U");
  add_model_options(*tpsc, o->common, Uses{Interactions::list, true, true});
  tpsc->add_option("--epsilon", o->epsilon, "tolerance of the compact basis, in [1e-15, 1e-2]")->capture_default_str();
  tpsc->add_flag("--level1-only", o->level1_only, "skip the self-energy, mu2 and the traces");
  // Not spread over ranks: under mpirun rank 0 computes and writes, once.
  tpsc->callback([o] { ranks::on_root([&] { run(*o); }); });
}

}  // namespace lindhard::cli
