// instability: the leading instability, q* and U_c = 1 / chi0(q*, 0).
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <lindhard/model/filling.hpp>

#include <lindhard/studies/instability.hpp>

#include "options.hpp"
#include "output.hpp"
#include "ranks.hpp"
#include "result_file.hpp"
#include "subcommands.hpp"

namespace lindhard::cli {
namespace {

// Only the model options; this subcommand takes nothing of its own.
struct Options {
  ModelOptions common;
};

void run(const Options& o) {
  check_model_options(o.common);
  const BandModel m = resolved_model(o.common);
  const bool root = ranks::root();
  std::optional<Output> output;
  ranks::together([&] {
    if (root) output.emplace(o.common.output, o.common.force);
    if (root) ResultFile::check(*output, o.common.output);  // before any work
  });
  // Every rank takes part in the search; only rank 0 goes on to write.
  const LeadingInstability found = ranks::leading_instability(m, o.common.threads);
  if (!root) return;
  if (is_result_file(o.common.output)) {
    // lindhard.instability_result's layout: one study, scalars and q* per axis.
    ResultFile file(*output, o.common.output);
    // One component per lattice axis: three for a 3-D band, two otherwise.
    const std::vector<double> q_star = m.band.dimensions() == 3 ? std::vector<double>{found.qx, found.qy, found.qz}
                                                                 : std::vector<double>{found.qx, found.qy};
    // A one-element span with an empty shape stores a scalar.
    file.add("critical_u", std::span<const double>(&found.critical_interaction, 1), {});
    file.add("q_star", q_star, {q_star.size()});
    file.add("beta", std::span<const double>(&m.beta, 1), {});
    // The filling of the resolved model, stored beside beta.
    const double n = density(m);
    file.add("density", std::span<const double>(&n, 1), {});
    file.add_band(m, o.common);
    file.finish(result_metadata("instability", o.common, m));
    return;
  }
  std::FILE* out = output->stream();
  write_header(out, q_columns(m) + ",chi0_static,critical_u,u_chi0,unstable", "instability", o.common, m);
  write_degenerate_terms(out, DegenerateTerms::limit);  // the instability is about the Fermi-surface terms
  std::fprintf(out,
               "# q* = argmax_q Re chi0(q, 0) over the %s; U_c = 1 / chi0(q*, 0); u_chi0 = U chi0(q*, 0), >= 1 "
               "means the paramagnet is unstable at this U and beta; unstable: 1 where 1 - U chi0(q*, 0) <= 0 (chi_s) "
               "or 1 + U chi0(q*, 0) <= 0 (chi_c), 0 otherwise\n",
               o.common.band_given() ? "table's q" : "lattice");
  const int index[3] = {found.ix, found.iy, found.iz};
  // u_chi0 is U times chi0(q*, 0): U = 2 with chi0 = 0.6 gives 1.2, above 1, with U_c = 1 / 0.6 ≈
  // 1.667.
  std::fprintf(out, "%s,%s,%s,%s,%d\n", q_fields(m, index).c_str(), number(found.static_susceptibility).c_str(),
               number(found.critical_interaction).c_str(), number(m.hubbard_u * found.static_susceptibility).c_str(),
               past_instability(m.hubbard_u, found.static_susceptibility) ? 1 : 0);
  // Reached only after the single row has been written.
  output->commit();
}

}  // namespace

void setup_instability(CLI::App& app) {
  auto o = std::make_shared<Options>();
  auto* instability = app.add_subcommand("instability", "the leading instability: q* and U_c = 1 / chi0(q*, 0)");
  add_model_options(*instability, o->common, Uses{});
  instability->callback([o] { run(*o); });
}

}  // namespace lindhard::cli
