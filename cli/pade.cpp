// pade: chi0 at one q continued to omega + i delta by the N-point Pade
// fraction through i nu_1 .. i nu_N (or, with --method nevanlinna, by
// Nevanlinna-Pick interpolation through 0, i nu_1 .. i nu_N with the Weyl
// disk's centre and radius), beside the direct sum there. The
// continuation and its checks are the library's (studies/continued_response.hpp);
// with MPFR it runs in any precision, without in double or long double.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/studies/continued_response.hpp>
#if defined(LINDHARD_CLI_MULTIPRECISION)
#include <lindhard/multiprecision/continued_response.hpp>
#endif

#include "options.hpp"
#include "output.hpp"
#include "ranks.hpp"
#include "result_file.hpp"
#include "subcommands.hpp"

namespace lindhard::cli {
namespace {

using complex = std::complex<double>;

// Implements the pade subcommand, which takes chi0 at one momentum and carries it from the
// Matsubara axis to omega + i delta, then sets the result beside the direct sum there. setup_pade
// fills a shared Options from the command line, and its callback hands it to run on rank 0 only.
// run validates the options with check, resolves the model and opens the Output. It checks a
// result file's destination before any work, builds the real-frequency grid and calls the
// library's Pade or Nevanlinna continuation. It then writes CSV rows, calling output.check after
// each, or a result file through write_file, and commits only once everything is written.
struct Options {
  ModelOptions common;
  std::vector<int> q_index;
  int fit_points = 4;
  // 53 bits is double's significand and 64 long double's, as precision_name labels them; no other
  // value passes check in a build without MPFR.
  int precision = 53;
  double omega_min = -8.0;
  double omega_max = 8.0;
  // With the defaults the grid runs from -8 to 8 in 320 steps of 16/320 = 0.05, so omega = 0 is
  // point 160.
  int points = 321;
  double delta = 0.05;
  std::string method = "pade";
};

void check(const Options& o) {
  // The continuation sums chi0 at its q in up to thousands of bits from the
  // band's closed form; a table holds its energies in double only.
  if (o.common.band_given()) {
    // Rejected before check_model_options, so a --band run reports this rather than any other
    // model complaint.
    throw UsageError("pade does not take --band: the continuation needs the square lattice's closed form, which a "
                     "band table lacks (grid --band FILE --omega gives a table's real-axis response)");
  }
  check_model_options(o.common);
  // Written as !(delta > 0) so that a NaN delta fails too, since every comparison with NaN is
  // false.
  if (!(o.delta > 0.0) || !std::isfinite(o.delta)) bad("--delta", "must be positive and finite", o.delta);
  if (!std::isfinite(o.omega_min)) bad("--omega-min", "must be finite", o.omega_min);
  // omega_max > omega_min keeps the frequency step in run positive; together with points >= 2,
  // which keeps its divisor points - 1 at least 1, the grid never divides by zero.
  if (!std::isfinite(o.omega_max) || !(o.omega_max > o.omega_min)) {
    bad("--omega-max", "must be finite and above --omega-min", o.omega_max);
  }
  if (o.points < 2) bad("--points", "must be at least 2", o.points);
  if (o.method != "pade" && o.method != "nevanlinna") {
    throw UsageError("--method: must be pade or nevanlinna, not " + o.method);
  }
  if (o.fit_points < 1 || o.fit_points > CONTINUATION_MAX_POINTS) {
    bad("--fit-points", "must be between 1 and " + std::to_string(CONTINUATION_MAX_POINTS), o.fit_points);
  }
  if (o.precision < CONTINUATION_MIN_PRECISION || o.precision > CONTINUATION_MAX_PRECISION) {
    bad("--precision",
        "must be between " + std::to_string(CONTINUATION_MIN_PRECISION) + " and " +
            std::to_string(CONTINUATION_MAX_PRECISION),
        o.precision);
  }
#if !defined(LINDHARD_CLI_MULTIPRECISION)
  // Only the two native widths work without MPFR, even where CONTINUATION_MIN/MAX_PRECISION would
  // allow other values.
  if (o.precision != 53 && o.precision != 64) {
    bad("--precision",
        "must be 53 (double) or 64 (long double) in this build: more bits need MPFR, which it was built "
        "without (install MPFR, Debian: libmpfr-dev, and configure with -DLINDHARD_MULTIPRECISION=ON)",
        o.precision);
  }
#endif
  // An empty list means the L/2, L/2 default picked in run. Otherwise it must hold exactly two
  // indices, each in 0 .. L-1 of the model's lattice_size.
  if (!o.q_index.empty()) {
    if (o.q_index.size() != 2) throw UsageError("--q-index: needs two indices IX,IY");
    for (const int i : o.q_index) {
      if (i < 0 || i >= o.common.model.lattice_size) bad("--q-index", "indices must lie in 0 .. L-1", i);
    }
  }
}

// Renders indices as a JSON array for the certificate, e.g. {3, 7} gives "[3, 7]" and no indices
// give "[]".
std::string index_list(const std::vector<std::size_t>& indices) {
  std::string out;
  for (const std::size_t i : indices) out += (out.empty() ? "" : ", ") + std::to_string(i);
  return "[" + out + "]";
}

// The continuation as a result file, lindhard.continued_result's layout: the
// continued and exact values at w, q, the fitted indices, the Weyl disk for
// Nevanlinna, and the errors and checks as the metadata's certificate.
void write_file(Output& output, const Options& o, const BandModel& model, const ContinuedResponse& response,
                const std::vector<complex>& w, double qx, double qy) {
  // ResultFile picks NPZ or HDF5 from the --output name, the same name run tested with
  // is_result_file.
  ResultFile file(output, o.common.output);
  file.add("continued", response.continued, {w.size()});
  file.add("exact", response.exact, {w.size()});
  file.add("w", w, {w.size()});
  const double q[2] = {qx, qy};
  file.add("q", std::span<const double>(q, 2), {2});
  // The fitted Matsubara indices are 1 .. N, matching i nu_1 .. i nu_N. For --fit-points 4 this
  // stores [1, 2, 3, 4].
  std::vector<std::int64_t> fitted(std::size_t(o.fit_points));
  for (int k = 0; k < o.fit_points; ++k) fitted[std::size_t(k)] = k + 1;
  file.add("matsubara", fitted, {fitted.size()});
  Metadata certificate;
  certificate.number("max_error", response.max_error).number("l1_error", response.l1_error);
  // The Weyl disk exists only for Nevanlinna, so the Pade file has no centre, radius, max_radius
  // or outside_disk.
  if (o.method == "nevanlinna") {
    file.add("centre", response.centre, {w.size()});
    file.add("radius", response.radius, {w.size()});
    certificate.number("max_radius", response.max_radius).json("outside_disk", index_list(response.outside_disk));
  }
  // Both methods report causality violations, so this key is present in every continuation file.
  certificate.json("causality_violations", index_list(response.causality_violations));
  Metadata metadata = result_metadata("continuation", o.common, model);
  metadata.text("method", o.method).integer("fit_points", o.fit_points).integer("precision", response.precision_bits);
  metadata.integer("coefficient_count", (long long)response.coefficient_count).object("certificate", certificate);
  // finish writes the metadata and commits the Output, so the file path needs no separate commit
  // in run.
  file.finish(metadata);
}

// Any width other than 53 or 64 can only have come from the MPFR build, since check refuses it
// elsewhere.
const char* precision_name(int bits) {
  if (bits == 53) return "double";
  if (bits == 64) return "long double";
  return "MPFR";
}

void write_nevanlinna(std::FILE* out, Output& output, const Options& o, const ContinuedResponse& response,
                      const std::vector<complex>& w, int ix, int iy, double qx, double qy) {
  // Two '#' lines go below write_header's column line and before the rows, describing the data and
  // its error summary.
  std::fprintf(out,
               "# Nevanlinna-Pick interpolation through chi0(q, 0) and chi0(q, i nu_m), nu_m = 2 pi m / beta, "
               "m = 1..%d, at q = (%d, %d) 2 pi/L, data and interpolation in %d bits (%s), %zu Schur levels "
               "determined; nevanlinna_* is the interpolant of theta = 0, centre_* and radius the Weyl disk that "
               "holds every causal function through the data within their error. direct_* is the lattice sum "
               "chi0(q, omega + i delta) itself, summed in long double (%d bits)\n",
               o.fit_points, ix, iy, response.precision_bits, precision_name(response.precision_bits),
               response.coefficient_count, response.exact_precision_bits);
  std::fprintf(out, "# max |nevanlinna - direct| = %s, largest radius = %s, direct outside the disk at %zu of %zu "
               "frequencies\n",
               number(response.max_error).c_str(), number(response.max_radius).c_str(),
               response.outside_disk.size(), w.size());
  // output.check after each row stops a failed write, such as a full disk, at the row where it
  // happened.
  for (std::size_t p = 0; p < w.size(); ++p) {
    const complex fitted = response.continued[p];
    const complex centre = response.centre[p];
    const complex direct = response.exact[p];
    std::fprintf(out, "%d,%d,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n", ix, iy, number(qx).c_str(), number(qy).c_str(),
                 number(w[p].real()).c_str(), number(o.delta).c_str(), number(fitted.real()).c_str(),
                 number(fitted.imag()).c_str(), number(centre.real()).c_str(), number(centre.imag()).c_str(),
                 number(response.radius[p]).c_str(), number(direct.real()).c_str(), number(direct.imag()).c_str());
    output.check();
  }
}

void run(const Options& o) {
  check(o);
  const BandModel model = resolved_model(o.common);
  ModelParameters m = o.common.model;
  // resolved_model may have solved mu for --density; the continuation takes ModelParameters, so
  // the solved value is copied in.
  m.chemical_potential = model.chemical_potential;  // as solved for --density
  // Opened only after check, so bad options throw UsageError before the destination is touched.
  Output output(o.common.output, o.common.force);
  // Refuses an .h5 destination this build or this Output cannot write, before the continuation,
  // which can take minutes at high precision.
  ResultFile::check(output, o.common.output);  // before any work
  const bool file = is_result_file(o.common.output);
  // out stays null for a result file; every fprintf below runs only on the CSV path.
  std::FILE* out = file ? nullptr : output.stream();
  const bool nevanlinna = o.method == "nevanlinna";
  if (!file)
    write_header(out,
               nevanlinna ? "ix,iy,qx,qy,omega,delta,nevanlinna_re,nevanlinna_im,centre_re,centre_im,radius,direct_re,"
                            "direct_im"
                          : "ix,iy,qx,qy,omega,delta,pade_re,pade_im,direct_re,direct_im",
               "pade", o.common, model);

  // The default is index L/2 in both directions, e.g. 32, 32 for L = 64, which the option's help
  // gives as (pi, pi) for even L.
  const int ix = o.q_index.empty() ? m.lattice_size / 2 : o.q_index[0];
  const int iy = o.q_index.empty() ? m.lattice_size / 2 : o.q_index[1];
  const double qx = grid_momentum(ix, m.lattice_size);
  const double qy = grid_momentum(iy, m.lattice_size);
  std::vector<complex> w;
  for (int p = 0; p < o.points; ++p) {
    // Point p lies at omega_min + (omega_max - omega_min) p / (points - 1), at height delta above
    // the real axis. With the defaults, p = 1 gives -8 + 16/320 = -7.95.
    w.emplace_back(o.omega_min + (o.omega_max - o.omega_min) * p / (o.points - 1), o.delta);
  }
  // The sums at 1024 bits take minutes: a bar on a terminal, as grid shows.
  Progress progress;
  // The lambda holds progress by reference; progress is declared first and outlives the
  // continuation that calls report.
  const ContinuationProgress report = [&progress](std::size_t done, std::size_t total) {
    progress.update(done, total);
  };
  ContinuedResponse response;
  // Which library function runs depends on the build: the MPFR variant with multiprecision, the
  // _builtin variant otherwise, both taking the same arguments.
  if (nevanlinna) {
    try {
#if defined(LINDHARD_CLI_MULTIPRECISION)
      response = nevanlinna_chi0(m, qx, qy, o.fit_points, o.precision, w, report);
#else
      response = nevanlinna_chi0_builtin(m, qx, qy, o.fit_points, o.precision, w, report);
#endif
    } catch (const std::invalid_argument& error) {
      // The library's invalid_argument is turned into UsageError so that it exits with status 2
      // and names the option.
      throw UsageError(std::string("--method nevanlinna: ") + error.what());
    }
    // Returning the void call ends run here; the CSV branch below commits on its own.
    if (file) return write_file(output, o, model, response, w, qx, qy);
    write_nevanlinna(out, output, o, response, w, ix, iy, qx, qy);
    // Reached only after every row has passed output.check, so a failed write never commits.
    output.commit();
    return;
  }
  try {
#if defined(LINDHARD_CLI_MULTIPRECISION)
    response = continued_chi0(m, qx, qy, o.fit_points, o.precision, w, report);
#else
    response = continued_chi0_builtin(m, qx, qy, o.fit_points, o.precision, w, report);
#endif
  } catch (const PadeBreakdown& error) {
    throw UsageError("--fit-points " + std::to_string(o.fit_points) + " at --precision " +
                     std::to_string(o.precision) + ": the continued fraction breaks down (" + error.what() +
                     "); try fewer points or more precision");
  }
  // The Pade file takes the same write_file path as the Nevanlinna one, with its method-specific
  // keys left out.
  if (file) return write_file(output, o, model, response, w, qx, qy);

  std::fprintf(out,
               "# the N-point Pade (Thiele) fraction through chi0(q, i nu_m), nu_m = 2 pi m / beta, m = 1..%d, "
               "at q = (%d, %d) 2 pi/L, data and fit in %d bits (%s), %zu coefficients; evaluated at "
               "omega + i delta. direct_* is the lattice sum chi0(q, omega + i delta) itself, summed in long "
               "double (%d bits)\n",
               o.fit_points, ix, iy, response.precision_bits, precision_name(response.precision_bits),
               response.coefficient_count, response.exact_precision_bits);
  std::fprintf(out, "# max |pade - direct| = %s, integral of |pade - direct| d omega = %s\n",
               number(response.max_error).c_str(), number(response.l1_error).c_str());
  // The causality count needs no reference, unlike max_error, so it is printed as a line of its
  // own.
  std::fprintf(out,
               "# causality: Im pade has the wrong sign for its side of omega = 0 at %zu of %zu frequencies "
               "(no reference needed: such a continuation is wrong there)\n",
               response.causality_violations.size(), w.size());
  for (std::size_t p = 0; p < w.size(); ++p) {
    const complex fitted = response.continued[p];
    const complex direct = response.exact[p];
    std::fprintf(out, "%d,%d,%s,%s,%s,%s,%s,%s,%s,%s\n", ix, iy, number(qx).c_str(), number(qy).c_str(),
                 number(w[p].real()).c_str(), number(o.delta).c_str(), number(fitted.real()).c_str(),
                 number(fitted.imag()).c_str(), number(direct.real()).c_str(), number(direct.imag()).c_str());
    // Same per-row check as the Nevanlinna loop: a write failure ends the run at this row.
    output.check();
  }
  // Commits only after the header and all w.size() rows have been written without error.
  output.commit();
}

}  // namespace

void setup_pade(CLI::App& app) {
  // shared_ptr lets the Options outlive setup_pade: CLI11 writes into it while parsing, and the
  // callback's copy reads it when the subcommand runs.
  auto o = std::make_shared<Options>();
  auto* pade = app.add_subcommand("pade",
                                  "chi0 at one q continued to omega + i delta by the N-point Pade fraction "
                                  "through i nu_1 .. i nu_N, beside the direct sum");
  add_model_options(*pade, o->common, Uses{Interactions::none, true, false});
  // The ',' delimiter and expected(2) let "--q-index 3,5" fill q_index with {3, 5}; check still
  // verifies the count.
  pade->add_option("--q-index", o->q_index, "q = (IX, IY) 2 pi/L as IX,IY (default: L/2,L/2, i.e. (pi, pi) for even L)")
      ->delimiter(',')
      ->expected(2)
      ->default_str("L/2,L/2");
  pade->add_option("--omega-min", o->omega_min, "first real frequency");
  pade->add_option("--omega-max", o->omega_max, "last real frequency");
  pade->add_option("--points", o->points, "number of real frequencies, evenly spaced, >= 2");
  pade->add_option("--delta", o->delta, "distance delta > 0 above the real axis");
  pade->add_option("--fit-points", o->fit_points, "N, the bosonic Matsubara frequencies i nu_1 .. i nu_N fitted");
  pade->add_option("--precision", o->precision,
                   "bits in which the data are computed and fitted: 53 (double), 64 (long double) or up to " +
                       std::to_string(CONTINUATION_MAX_PRECISION) + " (MPFR)");
  // Any other string is rejected in check with a UsageError that names it.
  pade->add_option("--method", o->method,
                   "pade (the N-point fraction) or nevanlinna (Nevanlinna-Pick interpolation, adding chi0(q, 0), "
                   "with the Weyl disk's centre and radius)");
  // Not spread over ranks: under mpirun rank 0 computes and writes, once.
  pade->callback([o] { ranks::on_root([&] { run(*o); }); });
}

}  // namespace lindhard::cli
