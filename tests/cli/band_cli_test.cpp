// lindhard-rpa --band FILE: a one-band table as a .npy file, through grid,
// instability and ordering-temperature, printing the library's own values,
// and the square lattice's table through --band printing the rows of the
// square lattice's options; malformed or missing files, pade (which needs the
// closed form) and the square lattice's options beside --band refused with
// exit status 2 and one line naming the file and what is wrong.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <lindhard/model/band.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/studies/instability.hpp>

#include "support/program.hpp"

namespace {

using complex = std::complex<double>;

using CliRun = lindhard::test::ProgramRun;

// Runs the built lindhard-rpa as a separate process with the given argument string; every test
// below judges it only by exit status, standard output and standard error.
CliRun run_cli(const std::string& arguments) { return lindhard::test::run_program(LINDHARD_RPA_PROGRAM, arguments); }

// A .npy file as numpy.save writes it: magic, version, a header dict padded
// with spaces to a multiple of 64 bytes and ended by a newline, the data.
std::string npy_bytes(const std::string& dict, const std::vector<double>& values, char major = 1) {
  std::string header = dict;
  // The fixed part before the header is the 6-byte magic, 2 version bytes and the header length,
  // which takes 2 bytes in version 1 and 4 bytes otherwise. With the cubic dict's 62 characters,
  // 10 + 62 + 1 = 73 pads to 128: 55 spaces and the newline, so the data starts at byte 128.
  const std::size_t prefix = major == 1 ? 10 : 12;
  while ((prefix + header.size() + 1) % 64 != 0) header += ' ';
  header += '\n';
  std::string bytes = "\x93NUMPY";
  // The major version byte, then a zero minor byte.
  bytes += major;
  bytes += '\0';
  const std::size_t n = header.size();
  // The header length is stored little-endian.
  bytes += char(n & 0xff);
  bytes += char((n >> 8) & 0xff);
  // Only versions other than 1 get the two high length bytes, matching the 12-byte prefix counted
  // above.
  if (major != 1) bytes += std::string{char((n >> 16) & 0xff), char((n >> 24) & 0xff)};
  bytes += header;
  // Each double's bit pattern is emitted least significant byte first, so the file is '<f8' data
  // whatever the host's byte order.
  for (const double v : values) {
    std::uint64_t word;
    std::memcpy(&word, &v, sizeof word);
    for (int b = 0; b < 8; ++b) bytes += char((word >> (8 * b)) & 0xff);
  }
  return bytes;
}

std::string write_file(const std::string& name, const std::string& bytes) {
  // The process id in the name keeps concurrent test runs from writing the same file. The
  // temporary ofstream is flushed and closed at the end of the statement, so the file is complete
  // before its path is returned.
  const std::string path = ::testing::TempDir() + "lindhard_band_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// eps = -2 (cos kx + cos ky + cos kz) on 4 x 6 x 5, as a user would tabulate it.
std::vector<double> cubic_energies() {
  std::vector<double> e;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 6; ++j) {
      for (int l = 0; l < 5; ++l) {
        e.push_back(-2.0 * (std::cos(2 * M_PI * i / 4) + std::cos(2 * M_PI * j / 6) + std::cos(2 * M_PI * l / 5)));
      }
    }
  }
  return e;
}

// The shape (4, 6, 5) must match the loop extents of cubic_energies for the table to be read back
// in the same order.
const char* cubic_dict = "{'descr': '<f8', 'fortran_order': False, 'shape': (4, 6, 5), }";

// Data rows (after the column line and the '#' header) as fields.
std::vector<std::vector<std::string>> rows_of(const std::string& csv, std::string* columns) {
  // The first line is taken as the column line without any check. After that, blank lines and '#'
  // header lines are skipped wherever they appear.
  std::istringstream in(csv);
  std::string line;
  std::getline(in, *columns);
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::string field;
    std::istringstream cells(line);
    while (std::getline(cells, field, ',')) fields.push_back(field);
    // getline yields no field after a trailing comma. Appending an empty one keeps a row whose
    // last column is blank at the full column count, which the comparison of the 'none' row's size
    // depends on.
    if (!line.empty() && line.back() == ',') fields.push_back("");
    rows.push_back(fields);
  }
  return rows;
}

TEST(CliBand, GridInstabilityAndOrderingPrintTheLibrarysValues) {
  const std::vector<double> energies = cubic_energies();
  const std::string path = write_file("cubic.npy", npy_bytes(cubic_dict, energies));
  // Built with the same beta, U and chemical potential as the command line below, so the library's
  // values can be compared with the printed ones for exact equality.
  const lindhard::BandModel m{lindhard::Band({4, 6, 5}, energies), 2.5, 1.5, 0.3};

  const CliRun grid = run_cli("grid --band " + path + " --beta 2.5 -U 1.5 --chemical-potential 0.3 --matsubara 0,1");
  ASSERT_EQ(grid.exit_code(), 0) << grid.err;
  std::string columns;
  const auto rows = rows_of(grid.out, &columns);
  EXPECT_EQ(columns,
            "kind,m,z_re,z_im,ix,iy,iz,qx,qy,qz,chi0_re,chi0_im,chi_s_re,chi_s_im,chi_c_re,chi_c_im,unstable");
  // Two frequencies times 4 * 6 * 5 = 120 momenta, printed frequency-major.
  ASSERT_EQ(rows.size(), std::size_t(2 * 120));
  // Matsubara index 1 at beta 2.5 is i 2 pi / 2.5; index 0 is z = 0.
  const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * M_PI / 2.5}};
  const std::vector<complex> chi0 = lindhard::susceptibility_grid(m, z);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Momentum indices follow the table's C order. For example, row 157 gives k = 37, so ix = 1,
    // iy = 7 % 6 = 1 and iz = 2.
    const std::size_t k = r % 120;
    EXPECT_EQ(std::stoi(rows[r][4]), int(k / 30));
    EXPECT_EQ(std::stoi(rows[r][5]), int(k / 5 % 6));
    EXPECT_EQ(std::stoi(rows[r][6]), int(k % 5));
    // Column 9 is qz, compared with EXPECT_EQ because the program prints each double so that it
    // reads back to the same bits.
    EXPECT_EQ(std::strtod(rows[r][9].c_str(), nullptr), (k % 5) * (2.0 * M_PI / 5.0));
    EXPECT_EQ(std::strtod(rows[r][10].c_str(), nullptr), chi0[r].real()) << r;
    EXPECT_EQ(std::strtod(rows[r][11].c_str(), nullptr), chi0[r].imag()) << r;
  }
  EXPECT_NE(grid.out.find("# model: band=" + path + " shape=4x6x5 beta=2.5 hubbard_u=1.5 chemical_potential=0.3"),
            std::string::npos)
      << grid.out.substr(0, 600);

  const CliRun instability = run_cli("instability --band " + path + " --beta 2.5 -U 1.5 --chemical-potential 0.3");
  ASSERT_EQ(instability.exit_code(), 0) << instability.err;
  const auto found = lindhard::leading_instability(m);
  const auto line = rows_of(instability.out, &columns);
  EXPECT_EQ(columns, "ix,iy,iz,qx,qy,qz,chi0_static,critical_u,u_chi0,unstable");
  // instability prints a single data row, the leading q with its critical U.
  ASSERT_EQ(line.size(), std::size_t(1));
  EXPECT_EQ(std::stoi(line[0][0]), found.ix);
  EXPECT_EQ(std::stoi(line[0][2]), found.iz);
  EXPECT_EQ(std::strtod(line[0][7].c_str(), nullptr), found.critical_interaction);

  // Half filling held at every temperature: the cubic lattice orders at the
  // grid's nearest to (pi, pi, pi).
  const CliRun ordering = run_cli("ordering-temperature --band " + path + " -U 4,0.1 --density 0.5 --t-min 0.05");
  ASSERT_EQ(ordering.exit_code(), 0) << ordering.err;
  const auto t = rows_of(ordering.out, &columns);
  ASSERT_EQ(t.size(), std::size_t(2));
  lindhard::OrderingOptions options;
  options.minimum_temperature = 0.05;
  options.fixed_density = 0.5;
  // Beta 1 and chemical potential 0 are only starting values here: the search sets beta itself
  // and, with fixed_density, the chemical potential too. U is 4, the first of the list; the
  // second, 0.1, is expected to give 'none'.
  const auto expected = lindhard::ordering_temperature(lindhard::BandModel{m.band, 1.0, 4.0, 0.0}, options);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(t[0][1], "ordered");
  EXPECT_EQ(std::strtod(t[0][2].c_str(), nullptr), expected->temperature);
  // (2, 3, 2): pi along the even extents, 4 pi/5 (the tie's smaller index) along L3 = 5.
  EXPECT_EQ(t[0][5] + "," + t[0][6] + "," + t[0][7], "2,3,2");
  EXPECT_EQ(expected->instability.iz, 2);
  EXPECT_EQ(t[1][1], "none");
  // A 'none' row keeps every column, with empty fields where there is no value.
  EXPECT_EQ(t[1].size(), t[0].size());
}

TEST(CliBand, TwoDimensionalTablesKeepTheSquaresColumns) {
  std::vector<double> energies;
  for (int i = 0; i < 3; ++i) {
    // A 3 x 5 table with unequal hoppings along the two axes, so swapped axes would change the
    // values.
    for (int j = 0; j < 5; ++j) energies.push_back(-2.0 * std::cos(2 * M_PI * i / 3) - 0.9 * std::cos(2 * M_PI * j / 5));
  }
  const std::string path =
      write_file("rect.npy", npy_bytes("{'descr': '<f8', 'fortran_order': False, 'shape': (3, 5), }", energies, 2));
  const CliRun run = run_cli("grid --band " + path + " --omega 0.4 --delta 0.1");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  std::string columns;
  const auto rows = rows_of(run.out, &columns);
  // A two-dimensional table drops the iz and qz columns.
  EXPECT_EQ(columns, "kind,m,z_re,z_im,ix,iy,qx,qy,chi0_re,chi0_im,chi_s_re,chi_s_im,chi_c_re,chi_c_im,unstable");
  ASSERT_EQ(rows.size(), std::size_t(15));
  // Beta 1, U 2 and chemical potential 0 are the program's defaults, since the command gives none
  // of them.
  const lindhard::BandModel m{lindhard::Band({3, 5}, energies), 1.0, 2.0, 0.0};
  // Row 14 is the last of the 15, momentum indices (2, 4). Its chi0 is compared at omega + i delta
  // = 0.4 + 0.1i.
  const std::vector<int> q = {2, 4};
  const complex value = lindhard::bare_susceptibility(m, q, complex(0.4, 0.1));
  EXPECT_EQ(std::strtod(rows[14][8].c_str(), nullptr), value.real());
  EXPECT_EQ(std::strtod(rows[14][9].c_str(), nullptr), value.imag());
}

TEST(CliBand, MalformedFilesAndSquareOptionsAreRefused) {
  const std::vector<double> energies = cubic_energies();
  std::vector<double> with_nan = energies;
  // Flat index 7 is [0, 1, 2] in the 4 x 6 x 5 C order, which the expected message names.
  with_nan[7] = std::nan("");
  std::string truncated = npy_bytes(cubic_dict, energies);
  // Dropping 8 bytes removes one double, leaving fewer than the 120 * 8 = 960 data bytes the shape
  // needs.
  truncated.resize(truncated.size() - 8);
  std::string old_version = npy_bytes(cubic_dict, energies);
  // Byte 6 is the major version, just after the 6-byte magic.
  old_version[6] = 9;
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"magic.npy", "PK\x03\x04 not numpy at all", "no \\x93NUMPY magic"},
      {"version.npy", old_version, "version 9.0"},
      {"float32.npy", npy_bytes("{'descr': '<f4', 'fortran_order': False, 'shape': (4, 6, 5), }", energies),
       "dtype '<f4'"},
      {"bigendian.npy", npy_bytes("{'descr': '>f8', 'fortran_order': False, 'shape': (4, 6, 5), }", energies),
       "dtype '>f8'"},
      {"fortran.npy", npy_bytes("{'descr': '<f8', 'fortran_order': True, 'shape': (4, 6, 5), }", energies),
       "Fortran order"},
      {"flat.npy", npy_bytes("{'descr': '<f8', 'fortran_order': False, 'shape': (120,), }", energies),
       "2 or 3 dimensions"},
      {"4d.npy", npy_bytes("{'descr': '<f8', 'fortran_order': False, 'shape': (2, 2, 5, 6), }", energies),
       "2 or 3 dimensions"},
      {"header.npy", npy_bytes("{'descr': '<f8', }", energies), "without descr, fortran_order and shape"},
      {"short.npy", truncated, "needs 960"},
      {"nan.npy", npy_bytes(cubic_dict, with_nan), "not finite at [0, 1, 2]"},
  };
  for (const auto& c : cases) {
    const std::string path = write_file(c.name, c.bytes);
    const CliRun run = run_cli("instability --band " + path);
    EXPECT_EQ(run.exit_code(), 2) << c.name;
    EXPECT_TRUE(run.out.empty()) << c.name;
    // The message must start with the program name and the option with its file, followed by the
    // reason.
    EXPECT_EQ(run.err.find("lindhard-rpa: --band " + path + ": "), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Exactly one line: the only newline is the last character.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    std::remove(path.c_str());
  }
  const CliRun missing = run_cli("grid --band /nonexistent-folder/band.npy");
  EXPECT_EQ(missing.exit_code(), 2);
  EXPECT_NE(missing.err.find("--band /nonexistent-folder/band.npy: cannot be read"), std::string::npos) << missing.err;
  // A folder opens as a stream; reading it must not reach the user as the
  // C++ library's own exception (status 1).
  const std::string folder = ::testing::TempDir();
  const CliRun directory = run_cli("grid --band " + folder);
  EXPECT_EQ(directory.exit_code(), 2) << directory.err;
  EXPECT_EQ(directory.err, "lindhard-rpa: --band " + folder + ": is a folder, not a .npy file\n");

  const std::string good = write_file("good.npy", npy_bytes(cubic_dict, energies));
  // Each option that describes the square lattice conflicts with a table and must be refused.
  for (const char* square : {"-L 8", "--hopping 1", "--next-hopping 0.2", "--energy-offset 1"}) {
    const CliRun run = run_cli("grid --band " + good + " " + square);
    EXPECT_EQ(run.exit_code(), 2) << square;
    EXPECT_NE(run.err.find("--band"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  // A table's grid goes to a .npz with the table and its SHA-256 (the
  // members and the digest against hashlib: python/tests/test_cli_files.py).
  const std::string npz = ::testing::TempDir() + "lindhard_band_" + std::to_string(getpid()) + "_grid.npz";
  const CliRun npz_run = run_cli("grid --band " + good + " -o " + npz);
  EXPECT_EQ(npz_run.exit_code(), 0) << npz_run.err;
  std::ifstream written(npz, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  // The archive's member name for the table is looked for as plain bytes.
  EXPECT_NE(bytes.find("band.npy"), std::string::npos);
  std::string sha256_key;  // the metadata is numpy's unicode: UTF-32
  // Each ASCII character followed by three zero bytes is its UTF-32 code unit in little-endian
  // order, as the key appears in the stored metadata.
  for (const char c : std::string("\"sha256\": \"")) sha256_key += std::string(1, c) + std::string(3, '\0');
  EXPECT_NE(bytes.find(sha256_key), std::string::npos);
  std::remove(npz.c_str());
  std::remove(good.c_str());
}

// The square lattice's table written to a file and given as --band is the
// same model as -L, --hopping, --next-hopping, --energy-offset: every
// subcommand's data rows are the same bytes (the header says which way the
// model was given).
TEST(CliBand, TheSquareLatticesTableGivesTheRowsOfItsOptions) {
  // Only the lattice size, next hopping and energy offset differ from the defaults, the same three
  // options given on the command line below.
  lindhard::ModelParameters p;
  p.lattice_size = 10;
  p.next_hopping = -0.27;
  p.energy_offset = 0.4;
  const lindhard::Band square = lindhard::square_band(p);
  // The energies are written 10 x 10 in the order energies() returns them, which --band reads as C
  // order.
  const std::string path = write_file(
      "square.npy", npy_bytes("{'descr': '<f8', 'fortran_order': False, 'shape': (10, 10), }",
                              std::vector<double>(square.energies().begin(), square.energies().end())));
  const std::string lattice = "-L 10 --next-hopping -0.27 --energy-offset 0.4";
  for (const std::string subcommand :
       {"grid --beta 3.1 -U 1.7 --matsubara 0,1 --omega 0.5", "instability --beta 3.1 --density 0.41",
        "ordering-temperature -U 2,3.5 --density 0.43 --scan-points 4"}) {
    SCOPED_TRACE(subcommand);
    const CliRun by_options = run_cli(subcommand + " " + lattice);
    const CliRun by_table = run_cli(subcommand + " --band " + path);
    ASSERT_EQ(by_options.exit_code(), 0) << by_options.err;
    ASSERT_EQ(by_table.exit_code(), 0) << by_table.err;
    std::string columns_options, columns_table;
    const auto rows = rows_of(by_table.out, &columns_table);
    // Rows are compared as strings, so every printed digit must agree. Header lines, which name
    // how the model was given, are excluded by rows_of.
    EXPECT_EQ(rows, rows_of(by_options.out, &columns_options));
    EXPECT_EQ(columns_table, columns_options);
    EXPECT_FALSE(rows.empty());
    EXPECT_NE(by_table.out.find("# model: band=" + path + " shape=10x10 "), std::string::npos);
  }
  std::remove(path.c_str());
}

TEST(CliBand, EverySubcommandRefusesAMissingFileAndPadeATable) {
  for (const char* subcommand : {"grid", "instability", "ordering-temperature", "pade"}) {
    // The file does not exist, so every subcommand, pade included, must fail on it with status 2.
    const CliRun run = run_cli(std::string(subcommand) + " --band no-such-file.npy");
    EXPECT_EQ(run.exit_code(), 2) << subcommand;
    EXPECT_TRUE(run.out.empty()) << subcommand;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("--band"), std::string::npos) << run.err;
  }
  const std::string good = write_file("pade.npy", npy_bytes(cubic_dict, cubic_energies()));
  // An existing, well-formed table is refused by pade with its own message, since pade needs the
  // closed form rather than a table.
  const CliRun pade = run_cli("pade --band " + good);
  EXPECT_EQ(pade.exit_code(), 2);
  EXPECT_TRUE(pade.out.empty());
  EXPECT_NE(pade.err.find("pade does not take --band"), std::string::npos) << pade.err;
  std::remove(good.c_str());
}

}  // namespace
