// PadeContinuation as every build has it: 53 and 64 bits are the built-in
// instances of PadeFraction, bit for bit; any other precision is refused,
// naming MPFR and how to build with it (lindhard::multiprecision adds them
// through pade_continuation(), tests/multiprecision).
#include <lindhard/continuation/pade_continuation.hpp>

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <lindhard/continuation/pade_fraction.hpp>

namespace lindhard {
namespace {

using complex = std::complex<double>;

// Nine points z = 0.7 m i, m = 1..9, carry the values of 1/(z - 0.6) - 0.4/(z + 2.385), which is a
// function with two poles.
TEST(PadeContinuationBuiltIn, DoubleAndLongDoubleAreThoseInstances) {
  std::vector<complex> z, u;
  for (int m = 1; m <= 9; ++m) {
    z.emplace_back(0, 0.7 * m);
    u.push_back(1.0 / (z.back() - 0.6) - 0.4 / (z.back() + 2.385));
  }
  const complex w(0.9, 0.05);
  const PadeContinuation at53(z, u, 53);
  const PadeFraction<double> plain(z, u);
  const complex a = at53(w), b = plain(w);
  // memcmp compares the stored bytes, so a difference in the sign of a zero fails here even though
  // == would pass it.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "bit for bit";
  EXPECT_EQ(at53.precision(), 53);

  // Widening double to long double is exact, so this fit sees exactly the inputs the 64-bit
  // continuation was given.
  const std::vector<std::complex<long double>> zl(z.begin(), z.end()), ul(u.begin(), u.end());
  const PadeFraction<long double> extended(zl, ul);
  const PadeContinuation at64(z, u, 64);
  const auto e = extended(std::complex<long double>(w));
  // The long double result, rounded to double component by component, must equal the 64-bit
  // continuation's value exactly.
  EXPECT_EQ(at64(w), complex(static_cast<double>(e.real()), static_cast<double>(e.imag())));
  EXPECT_EQ(at64.precision(), 64);
}

TEST(PadeContinuationBuiltIn, OtherPrecisionsAreRefusedNamingMpfr) {
  const std::vector<complex> z = {{0, 1}, {0, 2}}, u = {{1, 0}, {0.5, 0}};
  struct Case {
    int bits;
    const char* says;
  };
  // Precisions 54, 65 and 4096 are in range but not built in; 52 and 4097 fall outside [53, 4096]
  // and get the other message.
  for (const Case c : {Case{54, "needs MPFR"}, Case{65, "needs MPFR"}, Case{4096, "needs MPFR"},
                       Case{52, "is outside [53, 4096]"}, Case{4097, "is outside [53, 4096]"}}) {
    SCOPED_TRACE(c.bits);
    try {
      const PadeContinuation f(z, u, c.bits);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find("precision " + std::to_string(c.bits) + " bits " + c.says), std::string::npos) << what;
      // Only a refusal that needs MPFR must also name the build option.
      if (std::string(c.says) == "needs MPFR") {
        EXPECT_NE(what.find("-DLINDHARD_MULTIPRECISION=ON"), std::string::npos) << what;
      }
    }
  }
}

}  // namespace
}  // namespace lindhard
