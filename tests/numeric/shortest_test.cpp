#include <lindhard/numeric/shortest.hpp>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace lindhard {
namespace {

// Messages quote values as typed: the decimal a user wrote comes back, not
// its 17-digit expansion.
TEST(Shortest, QuotesValuesAsTyped) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.3, "0.3"},    {-1.1, "-1.1"}, {20.0, "20"},     {1e300, "1e+300"}, {5e-324, "5e-324"},
               {-0.0, "-0"},    {inf, "inf"},   {-inf, "-inf"},   {0.1 + 0.2, "0.30000000000000004"}};
  for (const auto& c : cases) EXPECT_EQ(shortest(c.value), c.text);
  EXPECT_EQ(shortest(std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(shortest(std::complex<double>(0.5, -inf)), "(0.5, -inf)");
}

// Exact all the same: every finite double reads back bit for bit.
TEST(Shortest, ReadsBackAsTheSameDouble) {
  std::mt19937_64 bits(20261214);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t b = bits();
    double x;
    static_assert(sizeof x == sizeof b);
    std::memcpy(&x, &b, sizeof x);
    if (!std::isfinite(x)) continue;
    const std::string text = shortest(x);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), x) << text;
  }
}

}  // namespace
}  // namespace lindhard
