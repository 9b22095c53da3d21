// The documentation's example programs print the numbers they claim to: each
// is run as a process and its output checked against the physics, computed
// here independently in long double. A program that printed the charge
// response for the spin one, or a non-finite value, fails.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <string>

namespace {

using cld = std::complex<long double>;
constexpr long double pi = 3.141592653589793238462643383279502884L;

std::string output_of(const std::string& program) {
  std::string text;
  FILE* pipe = popen(program.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  EXPECT_EQ(pclose(pipe), 0) << program;
  return text;
}

// The value printed after `label` on its line.
double value_after(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no '" << label << "' in:\n" << text;
    return NAN;
  }
  return std::stod(text.substr(at + label.size()));
}

// chi0((pi, pi), 0) at half filling of the nearest-neighbour band
// e = -2(cos kx + cos ky): nesting, e(k + Q) = -e(k), makes every term
// tanh(beta e/2)/(2e), and beta/4 where e = 0.
long double nested_chi0(int size, long double beta) {
  long double sum = 0;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const long double e = -2 * (std::cos(2 * pi * i / size) + std::cos(2 * pi * j / size));
      sum += std::fabs(e) < 1e-12L ? beta / 4 : std::tanh(beta * e / 2) / (2 * e);
    }
  }
  return sum / (size * size);
}

// README's program: at half filling q* = (pi, pi) and U_c = 1/chi0(Q, 0);
// at 0.9 U_c the spin response there is ten times chi0; T* solves
// U chi0(Q, 0; 1/T*) = 1, bracketed by the printed 5 decimals.
TEST(Examples, UsageBlockPrintsTheInstabilityTheSpinResponseAndTheOrderingTemperature) {
  const std::string text = output_of(LINDHARD_SNIPPET_PROGRAM);
  const long double chi0 = nested_chi0(32, 5);
  EXPECT_NEAR(value_after(text, "q* = ("), double(pi), 1e-4);
  EXPECT_NEAR(value_after(text, "q* = (3.1416, "), double(pi), 1e-4);
  EXPECT_NEAR(value_after(text, "U_c = "), double(1 / chi0), 1e-6);
  EXPECT_NEAR(value_after(text, "chi_s(q*, 0) = "), double(10 * chi0), 1e-6);
  const long double u = 0.9L / chi0;
  const long double t = value_after(text, "T* = ");
  EXPECT_LT(u * nested_chi0(32, 1 / (t + 1e-5L)), 1) << t;
  EXPECT_GT(u * nested_chi0(32, 1 / (t - 1e-5L)), 1) << t;
}

// The fixed-size interface's program (docs/api.md).
TEST(Examples, FixedSizeBlockPrintsTheSpinResponseAndTheLocalGreenFunction) {
  const std::string text = output_of(LINDHARD_FIXED_SIZE_PROGRAM);
  // The built-in model: 8 x 8, beta = 1, U = 2, e = -2(cos kx + cos ky) + 3.
  const auto band = [](int i, int j) { return -2 * (std::cos(pi * i / 4) + std::cos(pi * j / 4)) + 3; };
  const auto fermi = [](long double e) { return 1 / (std::exp(e) + 1); };
  const cld nu1(0, 2 * pi), omega0(0, pi);
  cld chi0 = 0, g_local = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const long double e = band(i, j), e_kq = band(i + 4, j + 4);
      chi0 += (fermi(e_kq) - fermi(e)) / (nu1 - e_kq + e);
      g_local += 1.0L / (omega0 - e);
    }
  }
  chi0 /= 64;
  g_local /= 64;
  const long double chi_s = (chi0 / (1.0L - 2.0L * chi0)).real();
  EXPECT_NEAR(value_after(text, "chi_s((pi, pi), i nu_1) = "), chi_s, 1e-6);
  EXPECT_NEAR(value_after(text, "G(r = 0, i omega_0) = "), g_local.real(), 1e-6);
  const auto line = text.substr(text.find("G(r = 0, i omega_0) = "));
  EXPECT_NEAR(std::stod(line.substr(line.find_first_of("+-", 24))), g_local.imag(), 1e-6) << line;
}

TEST(Examples, SweepPrintsOrderingTemperaturesAndTheEnhancedSpinResponse) {
  const std::string text = output_of(LINDHARD_SWEEP_PROGRAM);
  // At half filling q* = (pi, pi): T*(U) solves U chi0(Q, 0; 1/T) = 1, and
  // chi0(Q, 0) grows as T falls, so the printed T* (5 decimals) must bracket it.
  for (const auto& [label, u] : std::map<std::string, long double>{{"U = 1.5: T* = ", 1.5L},
                                                                     {"U = 2.0: T* = ", 2.0L},
                                                                     {"U = 3.0: T* = ", 3.0L}}) {
    const long double t = value_after(text, label);
    EXPECT_LT(u * nested_chi0(16, 1 / (t + 1e-5L)), 1) << label << t;
    EXPECT_GT(u * nested_chi0(16, 1 / (t - 1e-5L)), 1) << label << t;
  }
  // At U = 0.9 U_c the spin response at q* is ten times chi0 there (the
  // charge response would be chi0/1.9).
  EXPECT_NEAR(value_after(text, "chi_s((pi, pi), 0) = "), 10 * nested_chi0(16, 5), 1e-4);
}

}  // namespace
