/*
 * Runs the grid, instability and ordering-temperature subcommands on a band read from a .npy table
 * and writes CSV. band_model_of builds the model. Each run computes on every rank, while only rank
 * 0 opens the output, writes the header through write_band_header and commits. Rows name their
 * momentum through q_fields, which splits a flat row-major index into per-axis indices and
 * momenta; the instability and ordering runs rebuild that flat index from the found ix, iy and iz.
 * In ordering-temperature the other ranks write into a temporary file, so the same loop runs on
 * all of them.
 */
#include "band_table.hpp"

#include <complex>
#include <cstdio>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/numeric/shortest.hpp>
#include <lindhard/studies/instability.hpp>

#include "npy.hpp"
#include "output.hpp"
#include "ranks.hpp"

namespace lindhard::cli {

namespace {

using complex = std::complex<double>;

// 2 pi i/L_d, the reduced momentum along axis d, as the library computes it.
double momentum(const BandModel& m, int axis, int index) { return grid_momentum(index, m.band.extents()[axis]); }

// Joins the extents with 'x' and puts no separator before the first, e.g. extents {64, 32} give
// "64x32".
std::string shape_text(const BandModel& m) {
  std::string text;
  for (const int extent : m.band.extents()) text += (text.empty() ? "" : "x") + std::to_string(extent);
  return text;
}

// The index columns and the momentum columns: ix,iy[,iz] and qx,qy[,qz].
std::string index_columns(const BandModel& m) { return m.band.dimensions() == 3 ? "ix,iy,iz" : "ix,iy"; }
std::string momentum_columns(const BandModel& m) { return m.band.dimensions() == 3 ? "qx,qy,qz" : "qx,qy"; }

// The indices and momenta of element k of the table, as CSV fields.
std::string q_fields(const BandModel& m, std::size_t k) {
  const auto extents = m.band.extents();
  int index[3] = {0, 0, 0};
  // Splits k row-major, last axis fastest. With extents {4, 6} and k = 13, index[1] = 13 % 6 = 1
  // and k becomes 2, then index[0] = 2 % 4 = 2, giving "2,1" followed by the two momenta. The d--
  // > 0 form counts down to axis 0 without wrapping the unsigned d, and index holds at most three
  // axes.
  for (std::size_t d = extents.size(); d-- > 0;) {
    index[d] = int(k % std::size_t(extents[d]));
    k /= std::size_t(extents[d]);
  }
  std::string indices, momenta;
  for (std::size_t d = 0; d < extents.size(); ++d) {
    indices += (d ? "," : "") + std::to_string(index[d]);
    momenta += (d ? "," : "") + number(momentum(m, int(d), index[d]));
  }
  return indices + "," + momenta;
}

// Writes the column line first and every later line behind '#'. With interactions given as a list,
// hubbard_u prints that comma-joined list instead of m.hubbard_u. With beta_searched, the beta
// field reads 'searched'. The density line takes one of three forms: held fixed for a list with
// --density, given per row for a list without it, or a single value computed from m otherwise.
void write_band_header(std::FILE* out, const std::string& columns, const std::string& subcommand,
                       const ModelOptions& o, const BandModel& m, bool beta_searched) {
  const bool list = o.uses.interactions == Interactions::list;
  const bool held_density = list && o.density_given();
  std::string u = number(m.hubbard_u);
  if (list) {
    u.clear();
    for (const double each : o.interactions) u += (u.empty() ? "" : ",") + number(each);
  }
  std::fprintf(out, "%s\n", columns.c_str());
  std::fprintf(out, "# lindhard-rpa %s %s\n", LINDHARD_VERSION, subcommand.c_str());
  std::fprintf(out, "# command: %s\n", command_line().c_str());
  std::fprintf(out, "# model: band=%s shape=%s beta=%s hubbard_u=%s chemical_potential=%s\n",
               one_line(o.band).c_str(), shape_text(m).c_str(), beta_searched ? "searched" : number(m.beta).c_str(),
               u.c_str(), held_density ? "solved at every temperature" : number(m.chemical_potential).c_str());
  if (held_density) {
    std::fprintf(out, "# density: %s per site and spin, held fixed (--density)\n", number(o.density).c_str());
  } else if (list) {
    // Held mu, searched beta: the density changes with T, so each row gives
    // its own at T* (column density), none a single value here.
    std::fputs("# density: per site and spin at T*, on each row (column density)\n", out);
  } else {
    std::fprintf(out, "# density: %s per site and spin%s\n", number(density(m)).c_str(),
                 o.density_given() ? (" (chemical_potential solved for --density " + number(o.density) + ")").c_str()
                                   : "");
  }
  std::fprintf(out,
               "# band: the table of --band, eps at the reduced momenta k = 2 pi (i/L1, j/L2%s) minus "
               "chemical_potential; k + q by index modulo each extent; N = %zu momenta\n",
               m.band.dimensions() == 3 ? ", l/L3" : "", m.band.points());
  std::fputs(
      "# conventions: chi0(q, z) = (1/N) sum_k [f(eps(k+q)) - f(eps(k))] / (z - eps(k+q) + eps(k)), "
      "no sign in front and no spin factor (chi0 > 0 on the Matsubara axis); chi_s = chi0 / (1 - U chi0), "
      "chi_c = chi0 / (1 + U chi0); Stoner criterion U chi0(q*, 0) = 1 (2 in codes with a spin factor 2 "
      "in chi0)\n",
      out);
}

}  // namespace

// The Band constructor's invalid_argument becomes a UsageError that names the file; the optional
// only lets the Band be built inside the try. validate runs on every model. The early return skips
// the density solve when the caller does not ask for it or no --density was given. A failing
// at_density is reported through bad with the option, the value and the current beta.
BandModel band_model_of(const ModelOptions& o, bool solve_density) {
  const NpyArray table = read_npy(o.band);
  std::optional<Band> band;
  try {
    band.emplace(table.shape, table.values);
  } catch (const std::invalid_argument& error) {
    throw UsageError("--band " + o.band + ": " + error.what());
  }
  BandModel m{*band, o.model.beta, o.model.hubbard_u, o.model.chemical_potential};
  validate(m);
  if (!solve_density || !o.density_given()) return m;
  try {
    return at_density(m, o.density);
  } catch (const std::invalid_argument&) {
    bad("--density", "no chemical potential gives this filling to 1e-12 at --beta " + shortest(m.beta), o.density);
  }
}

void run_band_grid(const ModelOptions& o, const std::vector<int>& matsubara_given, const std::vector<double>& omegas,
                   double delta, DegenerateTerms degenerate) {
  const BandModel m = band_model_of(o, true);
  const bool root = ranks::root();
  std::optional<Output> output;
  // The Output exists only on rank 0; every later use of output sits behind root or after the
  // non-root return.
  ranks::together([&] {
    if (root) output.emplace(o.output, o.force);
  });
  Progress progress;
  std::vector<int> matsubara = matsubara_given;
  // With neither list given, the grid is computed at Matsubara index 0 alone, i.e. at z = 0.
  if (matsubara.empty() && omegas.empty()) matsubara.push_back(0);
  std::vector<complex> frequencies;
  // Matsubara frequencies come first and real ones after, which real_axis below relies on: with
  // matsubara {0, 1} and two omegas, f = 2 and f = 3 are the real rows.
  for (const int n : matsubara) frequencies.emplace_back(0.0, 2.0 * n * std::numbers::pi / m.beta);
  for (const double w : omegas) frequencies.emplace_back(w, delta);
  GridOptions options;
  options.degenerate = degenerate;
  options.threads = o.threads;
  if (root) options.progress = [&progress](std::size_t done, std::size_t total) { progress.update(done, total); };
  // chi0 is laid out frequency-major: frequency f at momentum k sits at f * block + k, block being
  // the number of table momenta.
  const std::vector<complex> chi0 = susceptibility_grid(m, frequencies, Response::bare, options);
  // Ranks other than 0 stop here, after computing the same grid.
  if (!root) return;
  std::FILE* out = output->stream();
  write_band_header(out,
                    "kind,m,z_re,z_im," + index_columns(m) + "," + momentum_columns(m) +
                        ",chi0_re,chi0_im,chi_s_re,chi_s_im,chi_c_re,chi_c_im,unstable",
                    "grid", o, m, false);
  write_degenerate_terms(out, degenerate);
  std::fputs("# frequencies: matsubara rows at z = i nu_m = 2 pi m i / beta; real rows at z = omega + i delta\n", out);
  std::fputs(
      "# unstable: 1 on a static row (z = 0) past the RPA instability, where 1 - U chi0 <= 0 (chi_s) or "
      "1 + U chi0 <= 0 (chi_c): the response printed there describes no stable paramagnet; 0 otherwise\n",
      out);
  const std::size_t block = m.band.points();
  for (std::size_t f = 0; f < frequencies.size(); ++f) {
    const bool real_axis = f >= matsubara.size();
    // This is an exact comparison, so only z = 0 counts: it comes from Matsubara index 0, or from
    // omega = 0 with delta = 0. The unstable column can be 1 only on those rows.
    const bool static_row = frequencies[f] == complex(0.0, 0.0);
    const std::string m_text = real_axis ? "" : std::to_string(matsubara[f]);
    for (std::size_t k = 0; k < block; ++k) {
      const complex bare = chi0[f * block + k];
      std::fprintf(out, "%s,%s,%s,%s,%s", real_axis ? "real" : "matsubara", m_text.c_str(),
                   number(frequencies[f].real()).c_str(), number(frequencies[f].imag()).c_str(),
                   q_fields(m, k).c_str());
      for (const complex value : {bare, rpa_spin_at<double>(m.hubbard_u, bare), rpa_charge_at<double>(m.hubbard_u, bare)}) {
        std::fprintf(out, ",%s,%s", number(value.real()).c_str(), number(value.imag()).c_str());
      }
      std::fprintf(out, ",%d\n", static_row && past_instability(m.hubbard_u, bare) ? 1 : 0);
      output->check();
    }
  }
  output->commit();
}

void run_band_instability(const ModelOptions& o) {
  const BandModel m = band_model_of(o, true);
  const bool root = ranks::root();
  std::optional<Output> output;
  ranks::together([&] {
    if (root) output.emplace(o.output, o.force);
  });
  // Every rank runs the search; only rank 0 writes the single row.
  const LeadingInstability found = leading_instability(m, o.threads);
  if (!root) return;
  std::FILE* out = output->stream();
  write_band_header(out, index_columns(m) + "," + momentum_columns(m) + ",chi0_static,critical_u,u_chi0,unstable",
                    "instability", o, m, false);
  write_degenerate_terms(out, DegenerateTerms::limit);
  std::fputs(
      "# q* = argmax_q Re chi0(q, 0) over the table's q; U_c = 1 / chi0(q*, 0); u_chi0 = U chi0(q*, 0), >= 1 "
      "means the paramagnet is unstable at this U and beta; unstable: 1 where 1 - U chi0(q*, 0) <= 0 (chi_s) or "
      "1 + U chi0(q*, 0) <= 0 (chi_c), 0 otherwise\n",
      out);
  const auto extents = m.band.extents();
  // Rebuilds the flat row-major index that q_fields expects from the found axis indices. With
  // extents {4, 6}, ix = 2 and iy = 1 give k = 2 * 6 + 1 = 13. A third axis multiplies by
  // extents[2] and adds iz.
  std::size_t k = std::size_t(found.ix) * extents[1] + std::size_t(found.iy);
  if (m.band.dimensions() == 3) k = k * extents[2] + std::size_t(found.iz);
  std::fprintf(out, "%s,%s,%s,%s,%d\n", q_fields(m, k).c_str(), number(found.static_susceptibility).c_str(),
               number(found.critical_interaction).c_str(), number(m.hubbard_u * found.static_susceptibility).c_str(),
               past_instability(m.hubbard_u, found.static_susceptibility) ? 1 : 0);
  output->commit();
}

void run_band_ordering_temperature(const ModelOptions& o, double minimum_temperature, int scan_points) {
  // The density is not solved here. With --density, the search receives fixed_density and finds mu
  // at each temperature, so m keeps the --chemical-potential value.
  BandModel m = band_model_of(o, false);
  const bool held_density = o.density_given();
  const bool root = ranks::root();
  std::optional<Output> output;
  ranks::together([&] {
    if (root) output.emplace(o.output, o.force);
  });
  Progress progress;
  // Other ranks write the same header and rows into an anonymous temporary file, which is closed
  // at the end, so the writing code runs identically on every rank. A null tmpfile on those ranks
  // raises WriteError.
  std::FILE* scratch = root ? nullptr : std::tmpfile();
  std::FILE* out = root ? output->stream() : scratch;
  if (out == nullptr) throw WriteError("no scratch file for the output of rank > 0");
  write_band_header(out,
                    "hubbard_u,status,temperature,beta,chemical_potential," + index_columns(m) + "," +
                        momentum_columns(m) + ",chi0_static,density",
                    "ordering-temperature", o, m, true);
  write_degenerate_terms(out, DegenerateTerms::limit);
  OrderingOptions options;
  options.minimum_temperature = minimum_temperature;
  options.scan_points_per_decade = scan_points;
  options.threads = o.threads;
  if (held_density) options.fixed_density = o.density;
  std::fprintf(out,
               "# T*(U): the highest T with U max_q chi0(q, 0; T) = 1, bisected on beta to a relative 1e-10 after "
               "a scan of %d points per decade down from U/4; none above T_min = %s is status 'none'. The search "
               "holds %s fixed.\n",
               scan_points, number(minimum_temperature).c_str(), held_density ? "the density" : "chemical_potential");
  // Holds one comma per empty index or momentum field: 2 + 2 in two dimensions and 3 + 3 in three.
  // Together with the format's own commas, this gives a 'none' row the header's field count, which
  // is 11 in two dimensions.
  const std::string empty_q(m.band.dimensions() == 3 ? 6 : 4, ',');  // the index and momentum fields
  for (std::size_t n = 0; n < o.interactions.size(); ++n) {
    if (root) progress.update(n, o.interactions.size());
    // One model is reused for every interaction with only hubbard_u changed, and progress is
    // reported before the search for that U.
    m.hubbard_u = o.interactions[n];
    const auto found = ordering_temperature(m, options);
    if (found) {
      const LeadingInstability& q = found->instability;
      const auto extents = m.band.extents();
      std::size_t k = std::size_t(q.ix) * extents[1] + std::size_t(q.iy);
      if (m.band.dimensions() == 3) k = k * extents[2] + std::size_t(q.iz);
      // The density is evaluated at T* with the chemical potential the search returned; when the
      // density is held, that potential differs from m's.
      BandModel at_t_star = m;
      at_t_star.beta = 1.0 / found->temperature;
      at_t_star.chemical_potential = found->chemical_potential;
      std::fprintf(out, "%s,ordered,%s,%s,%s,%s,%s,%s\n", number(m.hubbard_u).c_str(),
                   number(found->temperature).c_str(), number(at_t_star.beta).c_str(),
                   number(found->chemical_potential).c_str(), q_fields(m, k).c_str(),
                   number(q.static_susceptibility).c_str(), number(density(at_t_star)).c_str());
    } else {
      std::fprintf(out, "%s,none,,,%s,,\n", number(m.hubbard_u).c_str(), empty_q.c_str());
    }
    if (root) output->check();
  }
  // Non-root ranks close the scratch file and never commit.
  if (!root) {
    std::fclose(scratch);
    return;
  }
  // A final update marks all interactions done, since the loop reports only before each one.
  progress.update(o.interactions.size(), o.interactions.size());
  output->commit();
}

}  // namespace lindhard::cli
