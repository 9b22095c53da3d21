// The CSV behind the pictures must carry the library's own numbers: the
// example is run as a process and its rows are checked against direct calls.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <lindhard/classic/model.hpp>

namespace lindhard {
namespace {

struct Row {
  std::string quantity, m;
  int qx = 0, qy = 0;
  std::complex<double> w, value;
};

std::vector<Row> read_rows(const std::string& path, std::string& header) {
  std::ifstream in(path);
  std::getline(in, header);
  std::vector<Row> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> field;
    std::stringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) field.push_back(f);
    if (field.size() != 8) {
      ADD_FAILURE() << "malformed row: " << line;
      continue;
    }
    Row r;
    r.quantity = field[0];
    r.m = field[1];
    r.qx = std::stoi(field[2]);
    r.qy = std::stoi(field[3]);
    r.w = {std::strtod(field[4].c_str(), nullptr), std::strtod(field[5].c_str(), nullptr)};
    r.value = {std::strtod(field[6].c_str(), nullptr), std::strtod(field[7].c_str(), nullptr)};
    rows.push_back(r);
  }
  return rows;
}

TEST(SusceptibilityMap, CarriesTheLibrarysNumbers) {
  const std::string path = ::testing::TempDir() + "susceptibility_map.csv";
  const int status = std::system((std::string(LINDHARD_MAP_PROGRAM) + " " + path).c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string header;
  const auto rows = read_rows(path, header);
  EXPECT_EQ(header, "quantity,m,qx_index,qy_index,w_re,w_im,re,im");

  std::map<std::string, int> count;
  for (const Row& r : rows) ++count[r.quantity];
  for (const char* q : {"chi0", "chi_spin", "chi_charge"}) EXPECT_EQ(count[q], 64 * 5) << q;
  EXPECT_EQ(count["chi0_pade"], 1001);

  // %.17g round-trips a double, so the rows must equal direct calls exactly.
  for (const Row& r : rows) {
    if (r.quantity == "chi0_pade") continue;
    const int m = std::stoi(r.m);
    ASSERT_EQ(r.w, std::complex<double>(0.0, 2.0 * m * PI / beta));
    const double qx = r.qx * momentum_step;
    const double qy = r.qy * momentum_step;
    const auto expected = r.quantity == "chi0"       ? bare_susceptibility(qx, qy, r.w)
                          : r.quantity == "chi_spin" ? rpa_spin_susceptibility(qx, qy, r.w)
                                                     : rpa_charge_susceptibility(qx, qy, r.w);
    ASSERT_EQ(r.value, expected) << r.quantity << " m=" << m << " q=(" << r.qx << "," << r.qy << ")";
  }

  // At (pi, pi) and nu_1 the spin response is the RPA-enhanced chi0, and chi0
  // peaks there over the whole zone.
  std::complex<double> chi0_pipi;
  std::complex<double> spin_pipi;
  double largest = 0;
  for (const Row& r : rows) {
    if (r.m != "1") continue;
    if (r.quantity == "chi0") largest = std::max(largest, r.value.real());
    if (r.qx == 4 && r.qy == 4 && r.quantity == "chi0") chi0_pipi = r.value;
    if (r.qx == 4 && r.qy == 4 && r.quantity == "chi_spin") spin_pipi = r.value;
  }
  EXPECT_EQ(largest, chi0_pipi.real());
  const auto rpa = chi0_pipi / (1.0 - HUBBARD_U * chi0_pipi);
  EXPECT_NEAR(spin_pipi.real(), rpa.real(), 1e-16);
}

}  // namespace
}  // namespace lindhard
