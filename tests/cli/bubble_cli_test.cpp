// lindhard-rpa bubble: the values are the library's Bubble, the certificate
// stands in the header, bad input exits 2.
#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <lindhard/bubble/bubble.hpp>
#include <lindhard/model/band.hpp>

#include "support/check.hpp"
#include "support/program.hpp"

namespace {

using complex = std::complex<double>;

lindhard::test::ProgramRun run_bubble(const std::string& arguments) {
  return lindhard::test::run_program(LINDHARD_RPA_PROGRAM, "bubble " + arguments, "");
}

TEST(CliBubble, PrintsTheBubbleAtEveryQWithTheCertificateInTheHeader) {
  // The square lattice's table is rounded once from long double: this
  // process and the program agree bit for bit only where both have its digits
  // (not when this process runs under valgrind and the program natively).
  if (lindhard::test::long_double_slack() > 1) GTEST_SKIP() << "long double arithmetic lacks its digits here";
  const auto run = run_bubble("-L 6 --beta 3.1 --chemical-potential 2.4 --next-hopping 0.2 -U 1.7 --matsubara 0,-2");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_NE(run.out.find("# certificate: epsilon=1e-12"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("samples=256"), std::string::npos);
  EXPECT_NE(run.out.find(" passed\n"), std::string::npos);
  lindhard::ModelParameters p{6, 3.1, 1.7, -1.0, 0.2, 3.0, 2.4};
  const lindhard::Bubble bubble(lindhard::band_model(p));
  const std::vector<long long> m = {0, -2};
  const std::vector<complex> expected = bubble.matsubara(m);
  std::istringstream in(run.out);
  std::string line;
  std::size_t row = 0;
  std::getline(in, line);
  EXPECT_EQ(line, "m,ix,iy,chi0_re,chi0_im,chi_s_re,chi_s_im,chi_c_re,chi_c_im");
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<double> f;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) f.push_back(std::strtod(field.c_str(), nullptr));
    ASSERT_EQ(f.size(), 9u) << line;
    ASSERT_LT(row, expected.size());
    // The numbers are printed shortest-exact: the library's bits.
    EXPECT_EQ(complex(f[3], f[4]), expected[row]) << line;
    EXPECT_EQ(f[0], double(m[row / 36]));
    ++row;
  }
  EXPECT_EQ(row, expected.size());
}

TEST(CliBubble, BadInputExitsTwo) {
  for (const std::string arguments : {"--epsilon 0", "--epsilon 0.5", "-L 8 --matsubara x"}) {
    SCOPED_TRACE(arguments);
    const auto run = run_bubble(arguments);
    EXPECT_EQ(run.exit_code(), 2) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
