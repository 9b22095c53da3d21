// lindhard-rpa is run as its users run it, a separate process: its exit
// status, its standard error and the values it prints, which must be the
// library's own (printed as the shortest decimal that reads back as the same
// double, so they compare bit for bit).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <lindhard/classic/pade.hpp>
#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/classic/model.hpp>
#include <lindhard/model/parametric.hpp>
#include <lindhard/multiprecision/continued_response.hpp>
#include <lindhard/studies/instability.hpp>

#include "support/check.hpp"
#include "support/program.hpp"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace {

using complex = std::complex<double>;
using lindhard::DegenerateTerms;
using lindhard::ModelParameters;

using CliRun = lindhard::test::ProgramRun;

// `redirection` is shell syntax applied to the program's standard output.
CliRun run_cli(const std::string& arguments, const std::string& redirection = "") {
  return lindhard::test::run_program(LINDHARD_RPA_PROGRAM, arguments, redirection);
}

// The CSV below the '#' header: column name -> text, one map per row.
struct Table {
  std::vector<std::string> header_lines;
  std::vector<std::map<std::string, std::string>> rows;
  [[nodiscard]] double number(std::size_t row, const std::string& column) const {
    return std::strtod(rows.at(row).at(column).c_str(), nullptr);
  }
  [[nodiscard]] complex value(std::size_t row, const std::string& name) const {
    return {number(row, name + "_re"), number(row, name + "_im")};
  }
};

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

Table parse(const std::string& text) {
  Table table;
  std::istringstream in(text);
  std::vector<std::string> columns;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind('#', 0) == 0) {
      table.header_lines.push_back(line);
    } else if (columns.empty()) {
      columns = split(line);
    } else {
      const auto fields = split(line);
      std::map<std::string, std::string> row;
      for (std::size_t c = 0; c < columns.size(); ++c) row[columns[c]] = c < fields.size() ? fields[c] : "";
      table.rows.push_back(row);
    }
  }
  return table;
}

bool running_on_valgrind() {
#ifdef RUNNING_ON_VALGRIND
  return RUNNING_ON_VALGRIND;
#else
  return false;
#endif
}

// The program prints decimals that read back exactly, so its values must
// equal the library's called here. Under valgrind, which computes long double
// in double precision, this process's band table (cosines rounded from long
// double) differs from the program's, run natively, in the last bits: there
// the values must agree to 1e-12 relative instead.
bool same_bits(double a, double b) {
  if (running_on_valgrind()) return std::abs(a - b) <= 1e-12 * std::max({std::abs(a), std::abs(b), 1e-6});
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same for a complex value, whose parts are judged on its modulus (an
// imaginary part that cancels to zero in one process may leave a residue of
// the order of rounding in the other).
bool same_value(complex a, complex b) {
  if (running_on_valgrind()) return std::abs(a - b) <= 1e-12 * std::max({std::abs(a), std::abs(b), 1e-6});
  return same_bits(a.real(), b.real()) && same_bits(a.imag(), b.imag());
}

struct GridCase {
  const char* name;
  const char* arguments;
  ModelParameters parameters;
  DegenerateTerms degenerate;
  std::vector<complex> frequencies;  // as the arguments ask for them
};

// The grid's three responses at every q and frequency are the library's grid,
// bit for bit, and agree with the scalar function to the grid's stated bound
// away from z = 0; parameters away from the defaults (beta != 1, L != 8, odd L,
// t' != 0) make a mixed-up option visible.
TEST(CliGrid, PrintsTheLibrarysResponsesAtEveryQAndFrequency) {
  const double pi = lindhard::PI;
  const GridCase cases[] = {
      {"limit, Matsubara and real frequencies",
       "grid -L 6 --beta 2.5 --next-hopping -0.3 -U 1.7 --energy-offset 0.4 --chemical-potential -0.2 "
       "--matsubara 0,2 --omega 1.3 --delta 0.1 --threads 2",
       {6, 2.5, 1.7, -1.0, -0.3, 0.4, -0.2},
       DegenerateTerms::limit,
       {{0.0, 0.0}, {0.0, 2.0 * 2 * pi / 2.5}, {1.3, 0.1}}},
      {"drop, odd L, hopping and beta < 1",
       "grid -L 5 --beta 0.37 --hopping -0.8 -U 3.1 --degenerate drop --matsubara 1,0 --threads 1",
       {5, 0.37, 3.1, -0.8, 0.0, 3.0, 0.0},
       DegenerateTerms::drop,
       {{0.0, 2.0 * pi / 0.37}, {0.0, 0.0}}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = run_cli(c.arguments);
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Table table = parse(run.out);
    const int size = c.parameters.lattice_size;
    const std::size_t block = std::size_t(size) * std::size_t(size);
    ASSERT_EQ(table.rows.size(), c.frequencies.size() * block);

    lindhard::GridOptions options;
    options.degenerate = c.degenerate;
    const auto chi0 = lindhard::susceptibility_grid(band_model(c.parameters), c.frequencies, lindhard::Response::bare, options);
    const auto spin = lindhard::susceptibility_grid(band_model(c.parameters), c.frequencies, lindhard::Response::spin, options);
    const auto charge = lindhard::susceptibility_grid(band_model(c.parameters), c.frequencies, lindhard::Response::charge, options);
    std::vector<complex> printed;
    std::vector<complex> scalar;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const std::size_t f = r / block;
      const int ix = int(table.number(r, "ix"));
      const int iy = int(table.number(r, "iy"));
      ASSERT_EQ(std::size_t(ix * size + iy), r % block);
      ASSERT_TRUE(same_bits(table.number(r, "z_re"), c.frequencies[f].real())) << r;
      ASSERT_TRUE(same_bits(table.number(r, "z_im"), c.frequencies[f].imag())) << r;
      const double qx = table.number(r, "qx");
      EXPECT_DOUBLE_EQ(qx, ix * 2.0 * pi / size);
      for (const auto& [name, expected] : {std::pair{"chi0", &chi0}, {"chi_s", &spin}, {"chi_c", &charge}}) {
        const complex value = table.value(r, name);
        ASSERT_TRUE(same_value(value, (*expected)[r]))
            << name << " row " << r << ": " << value << " vs " << (*expected)[r];
      }
      if (c.frequencies[f] != complex(0.0, 0.0)) {
        printed.push_back(table.value(r, "chi0"));
        scalar.push_back(
            lindhard::bare_susceptibility(c.parameters, qx, table.number(r, "qy"), c.frequencies[f], c.degenerate));
      }
    }
    // The grid's bound against the scalar sum: 8 L^2 roundings of the largest term.
    EXPECT_TRUE(lindhard::test::near_in_eps(std::span<const complex>(printed), std::span<const complex>(scalar),
                                            8.0 * double(block)));
  }
}

// --density solves for mu; the header records the mu that was used, which
// gives the density asked for, and the values are the grid's at that mu.
TEST(CliGrid, DensitySetsTheChemicalPotential) {
  const CliRun run = run_cli("grid -L 8 --beta 3 --next-hopping -0.2 --density 0.3 --matsubara 1");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const Table table = parse(run.out);
  ModelParameters p{8, 3.0, 2.0, -1.0, -0.2, 3.0, 0.0};
  p.chemical_potential = lindhard::chemical_potential_for_density(band_model(p), 0.3);
  EXPECT_LE(std::abs(lindhard::density(band_model(p)) - 0.3), 1e-12);
  ASSERT_GE(table.header_lines.size(), 3u);
  const std::string& model = table.header_lines[2];
  const auto at = model.find("chemical_potential=");
  ASSERT_NE(at, std::string::npos) << model;
  EXPECT_TRUE(same_bits(std::strtod(model.c_str() + at + 19, nullptr), p.chemical_potential)) << model;
  const complex nu1(0.0, 2.0 * lindhard::PI / 3.0);
  lindhard::GridOptions options;
  options.degenerate = DegenerateTerms::limit;
  const auto chi0 = lindhard::susceptibility_grid(band_model(p), std::span(&nu1, 1), lindhard::Response::bare, options);
  ASSERT_EQ(table.rows.size(), chi0.size());
  for (std::size_t r = 0; r < chi0.size(); ++r) {
    ASSERT_TRUE(same_value(table.value(r, "chi0"), chi0[r])) << r;
  }
}

TEST(CliInstability, PrintsTheLeadingInstabilityAndItsCriticalU) {
  const CliRun run = run_cli("instability -L 10 --beta 4.5 --energy-offset 0.3 -U 2.5");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const Table table = parse(run.out);
  ASSERT_EQ(table.rows.size(), 1u);
  const ModelParameters p{10, 4.5, 2.5, -1.0, 0.0, 0.3, 0.0};
  const auto found = lindhard::leading_instability(band_model(p));
  EXPECT_EQ(table.number(0, "ix"), found.ix);
  EXPECT_EQ(table.number(0, "iy"), found.iy);
  EXPECT_TRUE(same_bits(table.number(0, "chi0_static"), found.static_susceptibility));
  EXPECT_TRUE(same_bits(table.number(0, "critical_u"), found.critical_interaction));
  EXPECT_TRUE(same_bits(table.number(0, "u_chi0"), 2.5 * found.static_susceptibility));
  // Independently: U_c chi0(q*, 0) = 1 with chi0 from the scalar sum.
  const complex chi = lindhard::bare_susceptibility(p, found.qx, found.qy, 0.0, DegenerateTerms::limit);
  EXPECT_NEAR(table.number(0, "critical_u") * chi.real(), 1.0, 1e-12);
}

// One row per U of the list: T* where the Stoner criterion holds, or 'none'.
TEST(CliOrdering, OneRowPerInteractionWithTheCriterionMetAtTStar) {
  const CliRun run = run_cli("ordering-temperature -L 8 --energy-offset 0 -U 2.5,0.3 --t-min 0.05");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const Table table = parse(run.out);
  ASSERT_EQ(table.rows.size(), 2u);
  ASSERT_GE(table.header_lines.size(), 3u);
  EXPECT_NE(table.header_lines[2].find(" hubbard_u=2.5,0.3 "), std::string::npos)
      << table.header_lines[2];
  lindhard::OrderingOptions options;
  options.minimum_temperature = 0.05;

  ModelParameters p{8, 1.0, 2.5, -1.0, 0.0, 0.0, 0.0};
  const auto found = lindhard::ordering_temperature(band_model(p), options);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(table.rows[0].at("status"), "ordered");
  EXPECT_TRUE(same_bits(table.number(0, "temperature"), found->temperature));
  p.beta = table.number(0, "beta");
  const complex chi =
      lindhard::bare_susceptibility(p, table.number(0, "qx"), table.number(0, "qy"), 0.0, DegenerateTerms::limit);
  EXPECT_NEAR(2.5 * chi.real(), 1.0, 1e-8);  // beta bisected to a relative 1e-10

  p.hubbard_u = 0.3;
  EXPECT_FALSE(lindhard::ordering_temperature(band_model(p), options).has_value());
  EXPECT_EQ(table.rows[1].at("status"), "none");
  EXPECT_EQ(table.rows[1].at("temperature"), "");
}

// With mu held, the density changes with the temperature searched: each row
// gives its own at T* (the header once printed one at the default beta).
TEST(CliOrdering, EachRowGivesTheDensityAtItsTStar) {
  const CliRun run = run_cli("ordering-temperature -L 12 -U 3,3.6 --chemical-potential 2.7");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const Table table = parse(run.out);
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_NE(run.out.find("# density: per site and spin at T*, on each row (column density)\n"), std::string::npos)
      << run.out;
  for (std::size_t row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    ASSERT_EQ(table.rows[row].at("status"), "ordered");
    ModelParameters p;
    p.lattice_size = 12;
    p.chemical_potential = 2.7;
    const double at_default_beta = lindhard::density(lindhard::band_model(p));
    p.beta = table.number(row, "beta");
    EXPECT_TRUE(same_bits(table.number(row, "density"), lindhard::density(lindhard::band_model(p))));  // the same call, so the same bits
    EXPECT_GT(std::abs(table.number(row, "density") - at_default_beta), 1e-3);
  }
}

// With --density the filling, not mu, is held at every temperature searched:
// the row's mu gives that density at T*, and T* is the library's.
TEST(CliOrdering, DensityIsHeldAtEveryTemperature) {
  const CliRun run = run_cli("ordering-temperature -L 12 --energy-offset 0 --next-hopping -0.2 -U 3.2 --density 0.42");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const Table table = parse(run.out);
  ASSERT_EQ(table.rows.size(), 1u);
  ModelParameters p{12, 1.0, 3.2, -1.0, -0.2, 0.0, 0.0};
  lindhard::OrderingOptions options;
  options.fixed_density = 0.42;
  const auto found = lindhard::ordering_temperature(band_model(p), options);
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(table.rows[0].at("status"), "ordered");
  EXPECT_TRUE(same_bits(table.number(0, "temperature"), found->temperature));
  EXPECT_TRUE(same_bits(table.number(0, "chemical_potential"), found->chemical_potential));
  p.beta = table.number(0, "beta");
  p.chemical_potential = table.number(0, "chemical_potential");
  EXPECT_LE(std::abs(lindhard::density(band_model(p)) - 0.42), 1e-11);
  const complex chi =
      lindhard::bare_susceptibility(p, table.number(0, "qx"), table.number(0, "qy"), 0.0, DegenerateTerms::limit);
  EXPECT_NEAR(3.2 * chi.real(), 1.0, 1e-8);
}

// The fraction through chi0 at i nu_1 .. i nu_N beside the direct sum at
// omega + i delta: the program's columns are the library's continuation, the
// direct column is the lattice sum at omega + i delta, the four-point fraction
// agrees with the four-point routine of continuation/pade.hpp (an independent
// implementation), and 24 points fitted in 128 bits reproduce the exact
// response on the half-filled lattice at beta = 10, which double cannot.
TEST(CliPade, PrintsTheFractionBesideTheDirectSum) {
  struct Case {
    const char* arguments;
    ModelParameters parameters;
    int ix, iy, fit_points, precision;
    double omega_min, omega_max, delta;
    int points;
  };
  std::vector<Case> cases = {
      {"pade -L 6 --beta 1.7 --q-index 3,1 --points 5 --omega-min -2 --omega-max 2 --delta 0.2",
       {6, 1.7, 2.0, -1.0, 0.0, 3.0, 0.0}, 3, 1, 4, 53, -2.0, 2.0, 0.2, 5},
  };
#if defined(LINDHARD_CLI_MULTIPRECISION)
  cases.push_back({"pade -L 8 --beta 10 --energy-offset 0 --fit-points 24 --precision 128 --points 7 "
                   "--omega-min -6 --omega-max 6 --delta 0.1",
                   {8, 10.0, 2.0, -1.0, 0.0, 0.0, 0.0}, 4, 4, 24, 128, -6.0, 6.0, 0.1, 7});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliRun run = run_cli(c.arguments);
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    const Table table = parse(run.out);
    ASSERT_EQ(table.rows.size(), std::size_t(c.points));
    const double step = 2.0 * lindhard::PI / c.parameters.lattice_size;
    const double qx = c.ix * step;
    const double qy = c.iy * step;
    std::vector<complex> w;
    for (int r = 0; r < c.points; ++r) {
      w.emplace_back(c.omega_min + (c.omega_max - c.omega_min) * r / (c.points - 1), c.delta);
    }
    std::vector<complex> printed;
    std::vector<complex> direct;
    std::vector<complex> summed;
    for (std::size_t r = 0; r < w.size(); ++r) {
      EXPECT_TRUE(same_bits(table.number(r, "omega"), w[r].real())) << r;
      printed.push_back(table.value(r, "pade"));
      direct.push_back(table.value(r, "direct"));
      summed.push_back(lindhard::real_axis_susceptibility(c.parameters, qx, qy, w[r].real(), c.delta));
    }
#if defined(LINDHARD_CLI_MULTIPRECISION)
    const auto expected = lindhard::continued_chi0(c.parameters, qx, qy, c.fit_points, c.precision, w);
    for (std::size_t r = 0; r < w.size(); ++r) {
      EXPECT_TRUE(same_value(printed[r], expected.continued[r])) << r;
      EXPECT_TRUE(same_value(direct[r], expected.exact[r])) << r;
    }
#endif
    // The direct sum in long double against the library's in double.
    EXPECT_TRUE(lindhard::test::near_in_eps(std::span<const complex>(direct), std::span<const complex>(summed),
                                            64.0 * c.parameters.lattice_size * c.parameters.lattice_size));
    if (c.fit_points == 4) {
      std::array<complex, 4> points;
      std::array<complex, 4> values;
      for (int n = 0; n < 4; ++n) {
        points[n] = complex(0.0, 2.0 * (n + 1) * lindhard::PI / c.parameters.beta);
        values[n] = lindhard::bare_susceptibility(c.parameters, qx, qy, points[n]);
      }
      std::array<complex, 4> coefficients;
      lindhard::pade_coefficients(points, values, coefficients);
      std::vector<complex> four_point;
      for (const complex& z : w) four_point.push_back(lindhard::pade_evaluate(coefficients, points, z));
      EXPECT_TRUE(lindhard::test::near_in_eps(std::span<const complex>(printed), std::span<const complex>(four_point),
                                              1e4));
    } else {
      EXPECT_TRUE(lindhard::test::near_in_eps(std::span<const complex>(printed), std::span<const complex>(direct),
                                              1e3));
    }
  }
}

// The header says how the file was made: version, command, every parameter
// (the ones given and the defaults), and the conventions.
// --method nevanlinna: the library's interpolation and Weyl disk, column by
// column, and the direct sum inside the disk at every frequency.
TEST(CliPade, NevanlinnaPrintsTheDiskBesideTheDirectSum) {
  std::string arguments = "pade -L 6 --beta 3.3 --q-index 3,1 --points 9 --omega-min -5 --omega-max 5 --delta 0.1 "
                          "--fit-points 12 --method nevanlinna";
  int precision = 53;
#if defined(LINDHARD_CLI_MULTIPRECISION)
  arguments += " --precision 192";
  precision = 192;
#endif
  const CliRun run = run_cli(arguments);
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const Table table = parse(run.out);
  ASSERT_EQ(table.rows.size(), 9u);
  const ModelParameters p{6, 3.3, 2.0, -1.0, 0.0, 3.0, 0.0};
  const double step = 2.0 * lindhard::PI / 6;
  std::vector<complex> w;
  for (int r = 0; r < 9; ++r) w.emplace_back(-5.0 + 10.0 * r / 8, 0.1);
#if defined(LINDHARD_CLI_MULTIPRECISION)
  const auto expected = lindhard::nevanlinna_chi0(p, 3 * step, step, 12, precision, w);
#else
  const auto expected = lindhard::nevanlinna_chi0_builtin(p, 3 * step, step, 12, precision, w);
#endif
  for (std::size_t r = 0; r < w.size(); ++r) {
    EXPECT_TRUE(same_value(table.value(r, "nevanlinna"), expected.continued[r])) << r;
    EXPECT_TRUE(same_value(table.value(r, "centre"), expected.centre[r])) << r;
    EXPECT_TRUE(same_bits(table.number(r, "radius"), expected.radius[r])) << r;
    EXPECT_LE(std::abs(table.value(r, "direct") - table.value(r, "centre")), table.number(r, "radius") + 1e-14);
  }
}

TEST(Cli, HeaderRecordsVersionCommandParametersAndConventions) {
  const CliRun run = run_cli("instability --beta 2 --next-hopping -0.25");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  std::string header;
  for (const auto& line : parse(run.out).header_lines) header += line + "\n";
  for (const char* expected :
       {"# lindhard-rpa " LINDHARD_VERSION " instability\n",
        "# command: lindhard-rpa instability --beta 2 --next-hopping -0.25\n", "lattice_size=8 ", "beta=2 ",
        "hubbard_u=2 ", "hopping=-1 ", "next_hopping=-0.25 ", "energy_offset=3 ", "chemical_potential=0\n",
        "no spin factor", "chi_s = chi0 / (1 - U chi0)", "chi_c = chi0 / (1 + U chi0)", "units of |t|"}) {
    EXPECT_NE(header.find(expected), std::string::npos) << expected << " not in\n" << header;
  }
}

TEST(Cli, VersionAndHelpForEverySubcommand) {
  const CliRun version = run_cli("--version");
  EXPECT_EQ(version.exit_code(), 0);
  EXPECT_EQ(version.out, "lindhard-rpa " LINDHARD_VERSION "\n");
  // Each with the model option it does not take: ordering-temperature
  // searches beta itself, pade sums on one thread.
  const std::pair<const char*, std::string> commands[] = {
      {"grid", ""}, {"instability", ""}, {"ordering-temperature", "--beta"}, {"pade", "--threads"}};
  for (const auto& [command, not_taken] : commands) {
    SCOPED_TRACE(command);
    const CliRun help = run_cli(std::string(command) + " --help");
    EXPECT_EQ(help.exit_code(), 0);
    for (const std::string option :
         {"--lattice-size INT=8", "--beta FLOAT=1", "--hopping FLOAT=-1", "--next-hopping FLOAT=0",
          "--energy-offset FLOAT=3", "--chemical-potential FLOAT=0", "--density", "--threads INT=0", "--output FILE=-"}) {
      if (!not_taken.empty() && option.starts_with(not_taken)) continue;
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
  }
}

// Bad input: exit status 2 and one line on standard error naming the option
// and the value, nothing on standard output.
TEST(Cli, BadInputExitsTwoWithOneLineNamingTheOptionAndTheValue) {
  struct Case {
    const char* arguments;
    std::vector<const char*> named;
  };
  std::vector<Case> cases = {
      {"", {"subcommand"}},
      {"grid --bogus 3", {"--bogus"}},
      {"grid -L 0", {"--lattice-size", "0"}},
      {"instability --lattice-size -3", {"--lattice-size", "-3"}},
      {"grid -L 2.5", {"--lattice-size", "2.5"}},
      {"grid --beta 0", {"--beta", "0"}},
      {"pade --beta -1.5", {"--beta", "-1.5"}},
      {"instability --hopping nan", {"--hopping", "nan"}},
      {"grid --energy-offset inf", {"--energy-offset", "inf"}},
      {"ordering-temperature -U 1,nan", {"--hubbard-u", "nan"}},
      {"grid --density 0", {"--density", "0"}},
      {"grid --density 1.5", {"--density", "1.5"}},
      {"instability --density -0.2", {"--density", "-0.2"}},
      {"grid --density 0.3 --chemical-potential 1", {"--density", "--chemical-potential"}},
      {"grid --threads -1", {"--threads", "-1"}},
      {"grid --omega 1 --delta 0", {"--delta", "0"}},
      {"grid --degenerate sometimes", {"--degenerate", "sometimes"}},
      {"ordering-temperature --t-min 0", {"--t-min", "0"}},
      {"pade --q-index 8,0", {"--q-index", "8"}},
      {"pade --points 1", {"--points", "1"}},
      {"pade --fit-points 0", {"--fit-points", "0"}},
      {"pade --precision 20", {"--precision", "20"}},
      {"pade --method maxent", {"--method", "maxent"}},
      {"grid --output /nonexistent-folder/chi.csv", {"--output", "/nonexistent-folder/chi.csv"}},
  };
#if !defined(LINDHARD_CLI_MULTIPRECISION)
  // Without MPFR: more than 64 bits are refused, naming MPFR and how to build with it.
  cases.push_back({"pade --precision 100", {"--precision", "100", "MPFR", "-DLINDHARD_MULTIPRECISION=ON"}});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliRun run = run_cli(c.arguments);
    EXPECT_EQ(run.exit_code(), 2);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    for (const char* word : c.named) EXPECT_NE(run.err.find(word), std::string::npos) << word << ": " << run.err;
  }
}

TEST(Cli, AFailedWriteExitsOne) {
  if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const CliRun run = run_cli("instability", ">/dev/full");
  EXPECT_EQ(run.exit_code(), 1);
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// Under a 3 GiB address-space limit, 1 GiB of result fits and the band's
// tables do not: refused at once with both sizes and status 2, not a
// std::bad_alloc (status 1) once the tables are half built.
TEST(Cli, AGridBeyondTheMemoryLimitIsRefusedWithItsSizes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
#endif
  const CliRun run = lindhard::test::run_program(std::string("ulimit -v 3145728; ") + LINDHARD_RPA_PROGRAM,
                                                 "grid -L 8192 --matsubara 1");
  EXPECT_EQ(run.exit_code(), 2) << run.err;
  EXPECT_NE(run.err.find("1 frequencies x 8192^2 momenta need 1 GiB for the result and "), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("for the band's tables"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// --output replaces the file only once it is complete: a run that fails or is
// killed leaves no file (or the old one) under the name, and a finished run
// leaves exactly the file, with what standard output would have shown.
TEST(Cli, OutputFileAppearsOnlyWhenComplete) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / ("lindhard_rpa_output_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "chi.csv";
  auto contents = [](const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  auto without_command = [](const std::string& text) {
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("# command:", 0) != 0) kept += line + "\n";
    }
    return kept;
  };
  std::ofstream(file) << "old\n";

  const CliRun refused = run_cli("grid --beta -1 -o " + file.string());
  EXPECT_EQ(refused.exit_code(), 2);
  EXPECT_EQ(contents(file), "old\n");

  const CliRun killed = run_cli("grid -L 128 --matsubara 1,2,3 -o " + file.string() + " & sleep 0.3; kill -9 $!; wait");
  EXPECT_EQ(contents(file), "old\n");
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path() != file) fs::remove(entry.path());  // what the killed run left, under its temporary name
  }

  const CliRun written = run_cli("grid -L 4 --matsubara 1 -o " + file.string());
  EXPECT_EQ(written.exit_code(), 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(written.err, "");  // and no progress bar: standard error is not a terminal
  const CliRun shown = run_cli("grid -L 4 --matsubara 1");
  EXPECT_EQ(without_command(contents(file)), without_command(shown.out));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

}  // namespace

namespace {

// tpsc: a row per U with the library's vertices, residuals at rounding and
// the trace identity; U <= 0 refused with status 2.
TEST(CliTpsc, OneRowPerInteractionWithTheSumRulesResiduals) {
  const CliRun run = run_cli("tpsc -L 10 --beta 3.2 --energy-offset 0 -U 1.7,2.9 --density 0.45");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const Table table = parse(run.out);
  ASSERT_EQ(table.rows.size(), 2u);
  const double us[] = {1.7, 2.9};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("U = " + std::to_string(us[i]));
    const double u = us[i], n = table.number(i, "density"), d = table.number(i, "double_occupancy");
    EXPECT_NEAR(n, 0.9, 1e-12);
    EXPECT_EQ(table.number(i, "hubbard_u"), u);
    EXPECT_NEAR(d, table.number(i, "spin_vertex") * n * n / (4 * u), 1e-15);
    EXPECT_LE(std::abs(table.number(i, "residual_spin")), 1e-10);
    EXPECT_LE(std::abs(table.number(i, "residual_charge")), 1e-10);
    EXPECT_NEAR(table.number(i, "trace_sigma_g1"), u * d - u * n * n / 4, 1e-10);
  }
  const CliRun bad = run_cli("tpsc -L 6 -U 0");
  EXPECT_EQ(bad.exit_code(), 2);
  EXPECT_NE(bad.err.find("--u"), std::string::npos) << bad.err;
}

}  // namespace
