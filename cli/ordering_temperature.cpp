// ordering-temperature: T*(U), for one U or a list, and q* there.
#include <cmath>
#include <cstdio>
#include <memory>
#include <limits>
#include <optional>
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

// Defaults are taken from OrderingOptions, so an option left out behaves as the library's own
// default.
struct Options {
  ModelOptions common;
  double minimum_temperature = OrderingOptions{}.minimum_temperature;
  int scan_points = OrderingOptions{}.scan_points_per_decade;
};

void run(Options& o) {
  // The list's first U stands for the model's in the checks and the header.
  o.common.model.hubbard_u = o.common.interactions.front();
  check_model_options(o.common);
  // The negated form refuses NaN as well as zero and negatives.
  if (!(o.minimum_temperature > 0.0) || !std::isfinite(o.minimum_temperature)) {
    bad("--t-min", "must be positive and finite", o.minimum_temperature);
  }
  if (o.scan_points < 1) bad("--scan-points", "must be at least 1", o.scan_points);
  // A given density is held at every temperature by the search itself, not
  // solved for here.
  BandModel m = resolved_model(o.common, false);
  const bool held_density = o.common.density_given();

  // Rank 0 writes; the others only compute their shares. What they would
  // write goes to a scratch file that is never kept.
  const bool root = ranks::root();
  std::optional<Output> output;
  ranks::together([&] {
    if (root) output.emplace(o.common.output, o.common.force);
    if (root) ResultFile::check(*output, o.common.output);  // before any work
  });
  const bool file = is_result_file(o.common.output);
  Progress progress;
  // Rank 0 writing a result file also sends its CSV rows to scratch, since the result goes out
  // through ResultFile after the loop; only rank 0 with CSV writes rows straight to the output.
  std::FILE* scratch = root && !file ? nullptr : std::tmpfile();
  std::FILE* out = root && !file ? output->stream() : scratch;
  if (out == nullptr) throw WriteError("no scratch file for the output of rank > 0");
  write_header(out, "hubbard_u,status,temperature,beta,chemical_potential," + q_columns(m) + ",chi0_static,density",
               "ordering-temperature", o.common, m);
  write_degenerate_terms(out, DegenerateTerms::limit);  // the criterion is about the Fermi-surface terms

  OrderingOptions options;
  options.minimum_temperature = o.minimum_temperature;
  options.scan_points_per_decade = o.scan_points;
  options.threads = o.common.threads;
  if (held_density) options.fixed_density = o.common.density;
  std::fprintf(out,
               "# T*(U): the highest T with U max_q chi0(q, 0; T) = 1, bisected on beta to a relative 1e-10 after "
               "a scan of %d points per decade down from U/4; none above T_min = %s is status 'none'. The search "
               "holds %s fixed.\n",
               o.scan_points, number(o.minimum_temperature).c_str(),
               held_density ? "the density" : "chemical_potential");
  // In 2-D this is four commas, so a 'none' row has the header's ten commas and eleven fields, all
  // after status empty.
  const std::string no_q(m.band.dimensions() == 3 ? 6 : 4, ',');  // the index and momentum fields
  const auto& interactions = o.common.interactions;
  // The result file's members (lindhard.ordering_temperature_result's layout),
  // NaN where the paramagnet is stable down to --t-min.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::size_t axes = m.band.dimensions();
  // q_star is flattened: row n's components sit at n*axes up to (n+1)*axes.
  std::vector<double> temperature(interactions.size(), nan), q_star(interactions.size() * axes, nan);
  std::vector<double> mu(interactions.size(), nan), n_at(interactions.size(), nan);
  for (std::size_t n = 0; n < interactions.size(); ++n) {
    if (root) progress.update(n, interactions.size());
    m.hubbard_u = interactions[n];
    const auto found = ranks::ordering_temperature(m, options);
    if (found) {
      const LeadingInstability& q = found->instability;
      const int index[3] = {q.ix, q.iy, q.iz};
      // The density column is taken at T* and the mu found there, which differs from m's mu when
      // the search holds the density.
      BandModel at_t_star = m;
      at_t_star.beta = 1.0 / found->temperature;
      at_t_star.chemical_potential = found->chemical_potential;
      temperature[n] = found->temperature;
      const double q_axes[3] = {q.qx, q.qy, q.qz};
      std::copy(q_axes, q_axes + axes, q_star.begin() + std::ptrdiff_t(n * axes));
      mu[n] = found->chemical_potential;
      n_at[n] = density(at_t_star);
      std::fprintf(out, "%s,ordered,%s,%s,%s,%s,%s,%s\n", number(m.hubbard_u).c_str(),
                   number(found->temperature).c_str(), number(at_t_star.beta).c_str(),
                   number(found->chemical_potential).c_str(), q_fields(m, index).c_str(),
                   number(q.static_susceptibility).c_str(), number(density(at_t_star)).c_str());
    } else {
      std::fprintf(out, "%s,none,,,%s,,\n", number(m.hubbard_u).c_str(), no_q.c_str());
    }
    // Checked after each row, so that a failed write stops the run instead of computing on.
    if (root && !file) output->check();
  }
  if (root && file) {
    std::fclose(scratch);
    ResultFile result(*output, o.common.output);
    result.add("hubbard_u", interactions, {interactions.size()});
    result.add("temperature", temperature, {interactions.size()});
    result.add("q_star", q_star, {interactions.size(), axes});
    result.add("chemical_potential", mu, {interactions.size()});
    result.add("density", n_at, {interactions.size()});
    result.add_band(m, o.common);
    // After the loop m holds the last U; resetting to the first makes the metadata agree with the
    // header.
    m.hubbard_u = interactions.front();  // the model's, as the header's
    Metadata metadata = result_metadata("ordering_temperature", o.common, m);
    metadata.number("minimum_temperature", o.minimum_temperature).integer("scan_points", o.scan_points);
    progress.update(interactions.size(), interactions.size());
    result.finish(metadata);
    return;
  }
  // Other ranks only contributed their shares; their scratch rows are dropped.
  if (!root) {
    std::fclose(scratch);
    return;
  }
  progress.update(interactions.size(), interactions.size());
  output->commit();
}

}  // namespace

void setup_ordering_temperature(CLI::App& app) {
  auto o = std::make_shared<Options>();
  auto* ordering =
      app.add_subcommand("ordering-temperature", "the ordering temperature T*(U), for one U or a list, and q* there");
  // -U takes a list, --beta is not offered because beta is what the search finds, and --threads is
  // offered.
  add_model_options(*ordering, o->common, Uses{Interactions::list, false, true});
  ordering->add_option("--t-min", o->minimum_temperature, "lowest temperature searched, > 0");
  ordering->add_option("--scan-points", o->scan_points, "points per decade of the downward scan in T");
  // The shared pointer keeps the options alive after setup returns, until the parser runs the
  // callback.
  ordering->callback([o] { run(*o); });
}

}  // namespace lindhard::cli
