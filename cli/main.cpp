// lindhard-rpa: the parametric model's studies from the command line. Every
// result is a CSV table whose '#' header records the program's version, the
// command, every model parameter and the conventions, so that a file says how
// it was made. Exit status: 0 on success, 2 for bad input (one line naming the
// option and the value), 1 when the output could not be written.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/model.hpp>
#include <lindhard/model/parametric.hpp>
#include <lindhard/multiprecision/continued_response.hpp>
#include <lindhard/studies/instability.hpp>

#include "output.hpp"

namespace lindhard::cli {
namespace {

using complex = std::complex<double>;

// Every option of every subcommand; only the chosen subcommand's are read.
struct Settings {
  ModelParameters model;
  std::vector<double> interactions{ModelParameters{}.hubbard_u};  // ordering-temperature takes a list
  double density = 0.5;
  bool density_given = false;  // set after parsing, from the chosen subcommand's --density
  int threads = 0;
  std::string output;
  std::string degenerate = "limit";

  // grid
  std::vector<int> matsubara;
  std::vector<double> omegas;
  double delta = 0.05;

  // ordering-temperature
  double minimum_temperature = OrderingOptions{}.minimum_temperature;
  int scan_points = OrderingOptions{}.scan_points_per_decade;

  // pade
  std::vector<int> q_index;
  int fit_points = 4;
  int precision = 53;
  double omega_min = -8.0;
  double omega_max = 8.0;
  int points = 321;
};

// The shortest %g form of 6 to 17 significant digits that reads back as the
// same double, so that every printed value is exact, 0.05 stays 0.05 and 20
// stays 20 (not 2e+01).
std::string number(double value) {
  char text[32];
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value || std::isnan(value)) break;
  }
  return text;
}

[[noreturn]] void bad(const std::string& option, const std::string& what, double value) {
  throw UsageError(option + ": " + what + ", got " + number(value));
}

void add_model_options(CLI::App* command, Settings& s, bool interaction_list) {
  ModelParameters& m = s.model;
  command->add_option("-L,--lattice-size", m.lattice_size, "sites along each axis of the L x L lattice (L >= 1)");
  command->add_option("--beta", m.beta, "inverse temperature 1/T (k_B = 1), > 0");
  if (interaction_list) {
    command->add_option("-U,--hubbard-u", s.interactions, "on-site interaction U, one value or a list U1,U2,...")
        ->delimiter(',');
  } else {
    command->add_option("-U,--hubbard-u", m.hubbard_u, "on-site interaction U of the RPA responses");
  }
  command->add_option("--hopping", m.hopping, "nearest-neighbour hopping t (the energy unit is |t|)");
  command->add_option("--next-hopping", m.next_hopping, "next-nearest-neighbour (diagonal) hopping t'");
  command->add_option("--energy-offset", m.energy_offset, "constant added to every band energy");
  auto* mu = command->add_option("--chemical-potential", m.chemical_potential,
                                 "chemical potential mu, subtracted from every band energy");
  command
      ->add_option("--density", s.density,
                   interaction_list ? "electrons per site and spin, in (0, 1), held at every temperature "
                                      "searched (mu solved for it) instead of a fixed --chemical-potential"
                                    : "electrons per site and spin, in (0, 1); sets mu (at the given --beta) "
                                      "instead of --chemical-potential")
      ->excludes(mu)
      ->default_str("");
  command->add_option("--threads", s.threads, "worker threads; 0 takes every core");
  command
      ->add_option("-o,--output", s.output,
                   "write the CSV to FILE instead of standard output (under a temporary name in the same "
                   "folder, renamed once complete)")
      ->type_name("FILE");
}

// Options are checked here, with the option's own name, before any work; the
// library's validation stays behind them as the last word.
void check(Settings& s, CLI::App* command) {
  const ModelParameters& m = s.model;
  if (m.lattice_size < 1 || m.lattice_size > MAX_LATTICE_SIZE) {
    bad("--lattice-size", "must be between 1 and " + std::to_string(MAX_LATTICE_SIZE), m.lattice_size);
  }
  if (!(m.beta > 0.0) || !std::isfinite(m.beta)) bad("--beta", "must be positive and finite", m.beta);
  const std::pair<const char*, double> finite[] = {{"--hubbard-u", m.hubbard_u},
                                                   {"--hopping", m.hopping},
                                                   {"--next-hopping", m.next_hopping},
                                                   {"--energy-offset", m.energy_offset},
                                                   {"--chemical-potential", m.chemical_potential}};
  for (const auto& [option, value] : finite) {
    if (!std::isfinite(value)) bad(option, "must be finite", value);
  }
  for (const double u : s.interactions) {
    if (!std::isfinite(u)) bad("--hubbard-u", "must be finite", u);
  }
  if (s.density_given && !(s.density > 0.0 && s.density < 1.0)) {
    bad("--density", "must lie strictly between 0 and 1", s.density);
  }
  if (s.threads < 0) bad("--threads", "must be 0 (every core) or more", s.threads);
  if (command->get_name() == "grid") {
    if (!(s.delta > 0.0) || !std::isfinite(s.delta)) bad("--delta", "must be positive and finite", s.delta);
    for (const double w : s.omegas) {
      if (!std::isfinite(w)) bad("--omega", "must be finite", w);
    }
  }
  if (command->get_name() == "ordering-temperature") {
    if (!(s.minimum_temperature > 0.0) || !std::isfinite(s.minimum_temperature)) {
      bad("--t-min", "must be positive and finite", s.minimum_temperature);
    }
    if (s.scan_points < 1) bad("--scan-points", "must be at least 1", s.scan_points);
  }
  if (command->get_name() == "pade") {
    if (!(s.delta > 0.0) || !std::isfinite(s.delta)) bad("--delta", "must be positive and finite", s.delta);
    if (!std::isfinite(s.omega_min)) bad("--omega-min", "must be finite", s.omega_min);
    if (!std::isfinite(s.omega_max) || !(s.omega_max > s.omega_min)) {
      bad("--omega-max", "must be finite and above --omega-min", s.omega_max);
    }
    if (s.points < 2) bad("--points", "must be at least 2", s.points);
    if (s.fit_points < 1 || s.fit_points > CONTINUATION_MAX_POINTS) {
      bad("--fit-points", "must be between 1 and " + std::to_string(CONTINUATION_MAX_POINTS), s.fit_points);
    }
#if defined(LINDHARD_CLI_MULTIPRECISION)
    if (s.precision < CONTINUATION_MIN_PRECISION || s.precision > CONTINUATION_MAX_PRECISION) {
      bad("--precision",
          "must be between " + std::to_string(CONTINUATION_MIN_PRECISION) + " and " +
              std::to_string(CONTINUATION_MAX_PRECISION),
          s.precision);
    }
#else
    if (s.precision != 53) bad("--precision", "must be 53: this lindhard-rpa was built without MPFR", s.precision);
#endif
    if (!s.q_index.empty()) {
      if (s.q_index.size() != 2) throw UsageError("--q-index: needs two indices IX,IY");
      for (const int i : s.q_index) {
        if (i < 0 || i >= m.lattice_size) bad("--q-index", "indices must lie in 0 .. L-1", i);
      }
    }
  }
}

DegenerateTerms degenerate_terms(const Settings& s) {
  return s.degenerate == "drop" ? DegenerateTerms::drop : DegenerateTerms::limit;
}

double momentum(const ModelParameters& m, int index) { return index * ((2.0 * PI) / double(m.lattice_size)); }

// The '#' header: how the file was made, so that it can be made again.
void write_header(std::FILE* out, const std::string& command_line, const std::string& subcommand, const Settings& s) {
  const ModelParameters& m = s.model;
  // ordering-temperature takes a list of U, which the header records whole,
  // and holds a given density at every temperature instead of mu.
  const bool held_density = subcommand == "ordering-temperature" && s.density_given;
  std::string interactions = number(m.hubbard_u);
  if (subcommand == "ordering-temperature") {
    interactions.clear();
    for (const double u : s.interactions) interactions += (interactions.empty() ? "" : ",") + number(u);
  }
  std::fprintf(out, "# lindhard-rpa %s %s\n", LINDHARD_VERSION, subcommand.c_str());
  std::fprintf(out, "# command: %s\n", command_line.c_str());
  std::fprintf(out,
               "# model: lattice_size=%d beta=%s hubbard_u=%s hopping=%s next_hopping=%s energy_offset=%s "
               "chemical_potential=%s\n",
               m.lattice_size, number(m.beta).c_str(), interactions.c_str(), number(m.hopping).c_str(),
               number(m.next_hopping).c_str(), number(m.energy_offset).c_str(),
               held_density ? "solved at every temperature" : number(m.chemical_potential).c_str());
  if (held_density) {
    std::fprintf(out, "# density: %s per site and spin, held fixed (--density)\n", number(s.density).c_str());
  } else {
    std::fprintf(
        out, "# density: %s per site and spin%s\n", number(density(m)).c_str(),
        s.density_given ? (" (chemical_potential solved for --density " + number(s.density) + ")").c_str() : "");
  }
  std::fputs(
      "# band: eps(k) = 2t (cos kx + cos ky) + 4t' cos kx cos ky + energy_offset - chemical_potential on "
      "k = (i, j) 2 pi/L; energies in units of |t|, momenta in 1/a, k_B = 1\n",
      out);
  std::fputs(
      "# conventions: chi0(q, z) = (1/L^2) sum_k [f(eps(k+q)) - f(eps(k))] / (z - eps(k+q) + eps(k)), "
      "no sign in front and no spin factor (chi0 > 0 on the Matsubara axis); chi_s = chi0 / (1 - U chi0), "
      "chi_c = chi0 / (1 + U chi0); Stoner criterion U chi0(q*, 0) = 1 (2 in codes with a spin factor 2 "
      "in chi0)\n",
      out);
}

std::string degenerate_line(const Settings& s) {
  return s.degenerate == "drop"
             ? "# degenerate terms: drop (a term with an exactly zero denominator is skipped)\n"
             : "# degenerate terms: limit (at z = 0 a term with eps(k+q) = eps(k) to rounding is -f'(eps) = beta f "
               "(1 - f))\n";
}

void run_grid(const Settings& s, std::FILE* out, Progress& progress) {
  const ModelParameters& m = s.model;
  std::vector<int> matsubara = s.matsubara;
  if (matsubara.empty() && s.omegas.empty()) matsubara.push_back(0);
  std::vector<complex> frequencies;
  for (const int n : matsubara) frequencies.emplace_back(0.0, 2.0 * n * PI / m.beta);
  for (const double w : s.omegas) frequencies.emplace_back(w, s.delta);

  const std::size_t block = std::size_t(m.lattice_size) * std::size_t(m.lattice_size);
  GridOptions options;
  options.degenerate = degenerate_terms(s);
  options.threads = s.threads;
  const Response responses[] = {Response::bare, Response::spin, Response::charge};
  std::vector<std::vector<complex>> values;
  for (std::size_t r = 0; r < 3; ++r) {
    options.progress = [&progress, r](std::size_t done, std::size_t total) {
      progress.update(r * total + done, 3 * total);
    };
    values.push_back(susceptibility_grid(m, frequencies, responses[r], options));
  }

  std::fputs(degenerate_line(s).c_str(), out);
  std::fputs("# frequencies: matsubara rows at z = i nu_m = 2 pi m i / beta; real rows at z = omega + i delta\n", out);
  std::fputs("kind,m,z_re,z_im,ix,iy,qx,qy,chi0_re,chi0_im,chi_s_re,chi_s_im,chi_c_re,chi_c_im\n", out);
  for (std::size_t f = 0; f < frequencies.size(); ++f) {
    const bool real_axis = f >= matsubara.size();
    const std::string m_text = real_axis ? "" : std::to_string(matsubara[f]);
    for (int i = 0; i < m.lattice_size; ++i) {
      for (int j = 0; j < m.lattice_size; ++j) {
        const std::size_t at = f * block + std::size_t(i) * std::size_t(m.lattice_size) + std::size_t(j);
        std::fprintf(out, "%s,%s,%s,%s,%d,%d,%s,%s", real_axis ? "real" : "matsubara", m_text.c_str(),
                     number(frequencies[f].real()).c_str(), number(frequencies[f].imag()).c_str(), i, j,
                     number(momentum(m, i)).c_str(), number(momentum(m, j)).c_str());
        for (const auto& response : values) {
          std::fprintf(out, ",%s,%s", number(response[at].real()).c_str(), number(response[at].imag()).c_str());
        }
        std::fputc('\n', out);
      }
    }
  }
}

void run_instability(const Settings& s, std::FILE* out) {
  const ModelParameters& m = s.model;
  const LeadingInstability found = leading_instability(m, s.threads);
  std::fputs(
      "# q* = argmax_q Re chi0(q, 0) over the lattice (degenerate terms: limit); U_c = 1 / chi0(q*, 0); "
      "u_chi0 = U chi0(q*, 0), >= 1 means the paramagnet is unstable at this U and beta\n",
      out);
  std::fputs("ix,iy,qx,qy,chi0_static,critical_u,u_chi0\n", out);
  std::fprintf(out, "%d,%d,%s,%s,%s,%s,%s\n", found.ix, found.iy, number(found.qx).c_str(), number(found.qy).c_str(),
               number(found.static_susceptibility).c_str(), number(found.critical_interaction).c_str(),
               number(m.hubbard_u * found.static_susceptibility).c_str());
}

void run_ordering(const Settings& s, std::FILE* out, Progress& progress) {
  OrderingOptions options;
  options.minimum_temperature = s.minimum_temperature;
  options.scan_points_per_decade = s.scan_points;
  options.threads = s.threads;
  if (s.density_given) options.fixed_density = s.density;
  std::fprintf(out,
               "# T*(U): the highest T with U max_q chi0(q, 0; T) = 1 (degenerate terms: limit), bisected on beta "
               "to a relative 1e-10 after a scan of %d points per decade down from U/4; none above T_min = %s "
               "is status 'none'. The search holds %s fixed; the model's beta is not used.\n",
               s.scan_points, number(s.minimum_temperature).c_str(),
               s.density_given ? "the density" : "chemical_potential");
  std::fputs("hubbard_u,status,temperature,beta,chemical_potential,ix,iy,qx,qy,chi0_static\n", out);
  ModelParameters m = s.model;
  for (std::size_t n = 0; n < s.interactions.size(); ++n) {
    progress.update(n, s.interactions.size());
    m.hubbard_u = s.interactions[n];
    const auto found = ordering_temperature(m, options);
    if (found) {
      const LeadingInstability& q = found->instability;
      std::fprintf(out, "%s,ordered,%s,%s,%s,%d,%d,%s,%s,%s\n", number(m.hubbard_u).c_str(),
                   number(found->temperature).c_str(), number(1.0 / found->temperature).c_str(),
                   number(found->chemical_potential).c_str(), q.ix, q.iy, number(q.qx).c_str(), number(q.qy).c_str(),
                   number(q.static_susceptibility).c_str());
    } else {
      std::fprintf(out, "%s,none,,,,,,,,\n", number(m.hubbard_u).c_str());
    }
  }
  progress.update(s.interactions.size(), s.interactions.size());
}

// The fraction through chi0 at i nu_1 .. i nu_N, continued to omega + i delta,
// beside chi0 summed there directly. With MPFR the data are computed and
// fitted in the precision asked for (multiprecision/continued_response.hpp);
// without it, in double only.
ContinuedResponse continue_chi0(const Settings& s, double qx, double qy, std::span<const complex> w) {
#if defined(LINDHARD_CLI_MULTIPRECISION)
  return continued_chi0(s.model, qx, qy, s.fit_points, s.precision, w);
#else
  const ModelParameters& m = s.model;
  std::vector<complex> points;
  std::vector<complex> values;
  for (int n = 1; n <= s.fit_points; ++n) {
    points.emplace_back(0.0, 2.0 * n * PI / m.beta);
    values.push_back(bare_susceptibility(m, qx, qy, points.back()));
  }
  const PadeFraction<double> fraction(points, values);
  ContinuedResponse result;
  result.n_points = s.fit_points;
  result.precision_bits = 53;
  result.coefficient_count = fraction.coefficients().size();
  for (const complex& z : w) {
    result.continued.push_back(fraction(z));
    result.exact.push_back(real_axis_susceptibility(m, qx, qy, z.real(), z.imag()));
    result.max_error = std::max(result.max_error, std::abs(result.continued.back() - result.exact.back()));
  }
  for (std::size_t i = 1; i < w.size(); ++i) {
    result.l1_error += 0.5 * (w[i].real() - w[i - 1].real()) *
                       (std::abs(result.continued[i] - result.exact[i]) +
                        std::abs(result.continued[i - 1] - result.exact[i - 1]));
  }
  return result;
#endif
}

void run_pade(const Settings& s, std::FILE* out) {
  const ModelParameters& m = s.model;
  const int ix = s.q_index.empty() ? m.lattice_size / 2 : s.q_index[0];
  const int iy = s.q_index.empty() ? m.lattice_size / 2 : s.q_index[1];
  const double qx = momentum(m, ix);
  const double qy = momentum(m, iy);
  std::vector<complex> w;
  for (int p = 0; p < s.points; ++p) {
    w.emplace_back(s.omega_min + (s.omega_max - s.omega_min) * p / (s.points - 1), s.delta);
  }
  ContinuedResponse response;
  try {
    response = continue_chi0(s, qx, qy, w);
  } catch (const PadeBreakdown& error) {
    throw UsageError("--fit-points " + std::to_string(s.fit_points) + " at --precision " +
                     std::to_string(s.precision) + ": the continued fraction breaks down (" + error.what() +
                     "); try fewer points or more precision");
  }

  std::fprintf(out,
               "# the N-point Pade (Thiele) fraction through chi0(q, i nu_m), nu_m = 2 pi m / beta, m = 1..%d, "
               "at q = (%d, %d) 2 pi/L, data and fit in %d bits, %zu coefficients; evaluated at omega + i delta. "
               "direct_* is the lattice sum chi0(q, omega + i delta) itself (long double)\n",
               s.fit_points, ix, iy, response.precision_bits, response.coefficient_count);
  std::fprintf(out, "# max |pade - direct| = %s, integral of |pade - direct| d omega = %s\n",
               number(response.max_error).c_str(), number(response.l1_error).c_str());
  std::fputs("ix,iy,qx,qy,omega,delta,pade_re,pade_im,direct_re,direct_im\n", out);
  for (std::size_t p = 0; p < w.size(); ++p) {
    const complex fitted = response.continued[p];
    const complex direct = response.exact[p];
    std::fprintf(out, "%d,%d,%s,%s,%s,%s,%s,%s,%s,%s\n", ix, iy, number(qx).c_str(), number(qy).c_str(),
                 number(w[p].real()).c_str(), number(s.delta).c_str(), number(fitted.real()).c_str(),
                 number(fitted.imag()).c_str(), number(direct.real()).c_str(), number(direct.imag()).c_str());
  }
}

std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string quoted_command(int argc, char** argv) {
  std::string line = "lindhard-rpa";
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool plain = !word.empty() && word.find_first_of(" \t\n'\"\\$`*?#;&|<>()") == std::string::npos;
    line += ' ';
    line += plain ? word : "'" + word + "'";
  }
  return one_line(line);
}

int run(int argc, char** argv) {
  Settings s;
  CLI::App app{
      "Studies of the one-band Hubbard model's RPA response on the L x L square lattice: CSV tables "
      "with a '#' header recording how they were made.",
      "lindhard-rpa"};
  app.option_defaults()->always_capture_default();
  app.set_version_flag("--version", std::string("lindhard-rpa ") + LINDHARD_VERSION);
  app.require_subcommand(1);

  auto* grid = app.add_subcommand("grid",
                                  "chi0, chi_s and chi_c at every lattice q, at Matsubara or real "
                                  "frequencies (default: the static nu_0 = 0)");
  add_model_options(grid, s, false);
  grid->add_option("--matsubara", s.matsubara, "bosonic Matsubara indices m of i nu_m = 2 pi m i / beta, e.g. 0,1,2")
      ->delimiter(',')
      ->default_str("0 when --omega is not given");
  grid->add_option("--omega", s.omegas, "real frequencies omega of z = omega + i delta, e.g. -1,0.5,2")
      ->delimiter(',')
      ->default_str("");
  grid->add_option("--delta", s.delta, "broadening delta > 0 of the real frequencies");
  grid->add_option("--degenerate", s.degenerate,
                   "terms with a vanishing denominator at z = 0: limit (-f'(eps)) or drop (skip them)")
      ->check(CLI::IsMember({"limit", "drop"}));

  auto* instability = app.add_subcommand("instability", "the leading instability: q* and U_c = 1 / chi0(q*, 0)");
  add_model_options(instability, s, false);

  auto* ordering =
      app.add_subcommand("ordering-temperature", "the ordering temperature T*(U), for one U or a list, and q* there");
  add_model_options(ordering, s, true);
  ordering->add_option("--t-min", s.minimum_temperature, "lowest temperature searched, > 0");
  ordering->add_option("--scan-points", s.scan_points, "points per decade of the downward scan in T");

  auto* pade = app.add_subcommand("pade",
                                  "chi0 at one q continued to omega + i delta by the N-point Pade fraction "
                                  "through i nu_1 .. i nu_N, beside the direct sum");
  add_model_options(pade, s, false);
  pade->add_option("--q-index", s.q_index, "q = (IX, IY) 2 pi/L as IX,IY (default: L/2,L/2, i.e. (pi, pi) for even L)")
      ->delimiter(',')
      ->expected(2)
      ->default_str("L/2,L/2");
  pade->add_option("--omega-min", s.omega_min, "first real frequency");
  pade->add_option("--omega-max", s.omega_max, "last real frequency");
  pade->add_option("--points", s.points, "number of real frequencies, evenly spaced, >= 2");
  pade->add_option("--delta", s.delta, "distance delta > 0 above the real axis");
  pade->add_option("--fit-points", s.fit_points, "N, the bosonic Matsubara frequencies i nu_1 .. i nu_N fitted");
  pade->add_option("--precision", s.precision,
                   "bits in which the data are computed and fitted: 53 (double), 64 (long double) or up to " +
                       std::to_string(CONTINUATION_MAX_PRECISION) + " (MPFR)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    throw UsageError(error.what());
  }

  CLI::App* command = app.get_subcommands().front();
  s.density_given = command->get_option("--density")->count() > 0;
  s.model.hubbard_u = command == ordering ? s.interactions.front() : s.model.hubbard_u;
  check(s, command);
  validate(s.model);
  // ordering-temperature holds a given density at every temperature itself.
  if (s.density_given && command != ordering) s.model = at_density(s.model, s.density);

  Output output(s.output);
  Progress progress;
  std::FILE* out = output.stream();
  write_header(out, quoted_command(argc, argv), command->get_name(), s);
  if (command == grid) run_grid(s, out, progress);
  if (command == instability) run_instability(s, out);
  if (command == ordering) run_ordering(s, out, progress);
  if (command == pade) run_pade(s, out);
  output.commit();
  return 0;
}

}  // namespace
}  // namespace lindhard::cli

int main(int argc, char** argv) {
  using namespace lindhard::cli;
  try {
    return run(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "lindhard-rpa: %s\n", one_line(error.what()).c_str());
    return 2;
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "lindhard-rpa: %s\n", one_line(error.what()).c_str());
    return 2;
  } catch (const WriteError& error) {
    std::fprintf(stderr, "lindhard-rpa: %s\n", one_line(error.what()).c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lindhard-rpa: %s\n", one_line(error.what()).c_str());
    return 1;
  }
}
