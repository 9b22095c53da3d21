// The square lattice's grids, shares, densities, mu, q*, U_c and T*, pinned
// as hashes of their bits: whatever route builds the square lattice's model,
// these values may not move by one bit.
#include <lindhard/studies/instability.hpp>

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <lindhard/model/band.hpp>
#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>

#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;

// FNV-1a over the bytes of the values.
template <class T>
std::uint64_t hash_of(const T* values, std::size_t count) {
  // Start from the FNV-1a offset basis; every byte then feeds the hash in order, so a one-bit
  // change in any value is all but certain to change the result.
  std::uint64_t h = 14695981039346656037ull;
  // Values are read as raw bytes in memory order, so signed zeros, NaN payloads and the machine's
  // byte order all enter the hash.
  const auto* bytes = reinterpret_cast<const unsigned char*>(values);
  // Each byte is XORed in before the multiply, which wraps modulo 2^64 because the arithmetic is
  // unsigned; count * sizeof(T) spans the whole array, and a zero count returns the basis
  // unchanged.
  for (std::size_t b = 0; b < count * sizeof(T); ++b) h = (h ^ bytes[b]) * 1099511628211ull;
  return h;
}
template <class T>
std::uint64_t hash_of(const T& value) {
  // A single value hashes as a one-element array, so it gives the same hash as an array holding
  // only that value.
  return hash_of(&value, 1);
}
// This non-template overload is an exact match, so it wins over the reference template for
// vectors; it hashes the elements' bytes rather than the vector object, whose bytes would be its
// pointers. An empty vector hashes to the basis.
std::uint64_t hash_of(const std::vector<complex>& values) { return hash_of(values.data(), values.size()); }

// The balanced set changes only size and U, leaving every other field at ModelParameters'
// defaults, so a change to those defaults moves the balanced rows.
ModelParameters square(int size, bool lopsided) {
  ModelParameters p;
  p.lattice_size = size;
  p.hubbard_u = 4.1;  // an ordering temperature above 0.01 at most sizes
  // The lopsided set overrides hubbard_u from above, so the 4.1 applies only to the balanced set.
  if (lopsided) {
    p.beta = 3.7;
    p.hubbard_u = 2.9;
    p.next_hopping = 0.27;
    p.energy_offset = 0.125;
    p.chemical_potential = -0.61;
  }
  return p;
}

// Six hashes per instability in this fixed order; every expected row depends on the order, so
// reordering breaks all of them.
void append(std::vector<std::uint64_t>& out, const LeadingInstability& found) {
  for (const std::uint64_t h : {hash_of(found.critical_interaction), hash_of(found.static_susceptibility),
                                hash_of(found.ix), hash_of(found.iy), hash_of(found.qx), hash_of(found.qy)}) {
    out.push_back(h);
  }
}

// 24 values of one square lattice.
std::vector<std::uint64_t> values_of(const ModelParameters& p) {
  // One band model serves every grid and study below.
  const BandModel m = band_model(p);
  std::vector<std::uint64_t> out;
  // Four frequencies: zero, 2 pi / beta, a point off the imaginary axis, and one with both parts
  // of magnitude 1e-80.
  const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * 3.141592653589793 / p.beta}, {-0.43, 0.051}, {1e-80, 1e-80}};
  // Two degenerate-term treatments times three responses, nested in this order, give entries 1 to
  // 6 of each row.
  for (const auto degenerate : {DegenerateTerms::limit, DegenerateTerms::drop}) {
    for (const auto response : {Response::bare, Response::spin, Response::charge}) {
      GridOptions options;
      options.degenerate = degenerate;
      // The grids are pinned as computed with two threads.
      options.threads = 2;
      out.push_back(hash_of(susceptibility_grid(m, z, response, options)));
    }
  }
  // Entries 7 to 10 follow one after another: the share, the point count, the density and the
  // chemical potential for density 0.37.
  out.push_back(hash_of(susceptibility_grid_share(m, z, GridShare{1, 3})));
  out.push_back(hash_of(grid_point_count(m, 3)));
  out.push_back(hash_of(density(m)));
  out.push_back(hash_of(chemical_potential_for_density(m, 0.37)));
  // Entries 11 to 16.
  append(out, leading_instability(m));
  // The unheld pass gives entries 17 to 20 and the held pass entries 21 to 24.
  for (const bool held : {false, true}) {
    OrderingOptions options;
    options.minimum_temperature = 0.01;
    if (held) options.fixed_density = 0.43;
    const auto t = ordering_temperature(m, options);
    // When no temperature is returned, four zero entries keep the row at 24 values at fixed
    // positions. In the expected table the unheld pass does this for the first five lattices.
    if (!t) {
      out.insert(out.end(), 4, 0);
      continue;
    }
    // Only these four fields of the result are pinned.
    for (const std::uint64_t h : {hash_of(t->temperature), hash_of(t->chemical_potential),
                                  hash_of(t->instability.critical_interaction), hash_of(t->instability.ix)}) {
      out.push_back(h);
    }
  }
  return out;
}

// Each lattice's 24 hashes must equal its expected row. On any mismatch the full current table is
// printed in the same initializer syntax as expected.
TEST(SquareLatticeBits, GridsFillingAndStudiesArePinned) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the hashes are those of x86-64's libm; other processors' exp may round differently";
#endif
  // The square lattice's table is rounded once from long double.
  if (test::long_double_slack() > 1) GTEST_SKIP() << "long double arithmetic lacks its digits here";
  // One row per entry of lattices, in the same order.
  const std::vector<std::vector<std::uint64_t>> expected = {
      {12524717336281501748u, 2591396855831388351u, 5302508313213102715u, 5354699108792625189u, 5354699108792625189u, 5354699108792625189u, 9808734131981290213u, 14394277620009763814u, 7464773449830400754u, 11230087212908047058u, 1171237508599097405u, 12574579936875907764u, 5558979605539197941u, 5558979605539197941u, 12161962213042174405u, 12161962213042174405u, 0u, 0u, 0u, 0u, 452506035399676192u, 826183741618730679u, 849675867233888974u, 5558979605539197941u},
      {9004660639923567712u, 12921131546330669070u, 5654584524174538336u, 5354699108792625189u, 5354699108792625189u, 5354699108792625189u, 9808734131981290213u, 14394277620009763814u, 13406607486591295168u, 5031038918607379446u, 171287171951862613u, 10756197915612055648u, 5558979605539197941u, 5558979605539197941u, 12161962213042174405u, 12161962213042174405u, 0u, 0u, 0u, 0u, 7433949690428910718u, 14188833080481292149u, 8006647208070557439u, 5558979605539197941u},
      {15960893898193915108u, 5434202822937111075u, 2692410371419811610u, 1179603859188887341u, 17791441887499254189u, 14659450117358204941u, 10116503226353266037u, 15450151391039680535u, 1743871637396290005u, 7542180346553563254u, 17359377895770179130u, 11343858743576904900u, 5558979605539197941u, 5558979605539197941u, 12161962213042174405u, 12161962213042174405u, 0u, 0u, 0u, 0u, 221544620258330335u, 2746998706603634188u, 15180355019254138413u, 10167666227858214167u},
      {9695647387541148913u, 5213762809156632052u, 8594643871647750967u, 5040402681860689693u, 18321843588625957029u, 11519859529937671277u, 14682066496476316063u, 15450151391039680535u, 4641349333343832694u, 12294145041837963144u, 17095188642515294422u, 3081775893114622543u, 10167666227858214167u, 10167666227858214167u, 6959774892496737853u, 6959774892496737853u, 0u, 0u, 0u, 0u, 11597683788200014502u, 6774124554843221768u, 5149508528849503877u, 5558979605539197941u},
      {5217204995858115563u, 8283582984869014585u, 12387271102929654693u, 16419263307969680022u, 9739001993899030773u, 14786148407359306199u, 15786490539893173182u, 2765047632110736392u, 3900055973030647453u, 17557144410934545044u, 10482026817288081296u, 1264833643338750491u, 5558979605539197941u, 5558979605539197941u, 12161962213042174405u, 12161962213042174405u, 0u, 0u, 0u, 0u, 8555793363242810846u, 5336869695813896448u, 15323422581032167021u, 14788350434610717105u},
      {1355752932361987921u, 9949461865071908881u, 3964702108191584299u, 17749643423805603424u, 864976224495309553u, 1471735786980840839u, 5891652057505738053u, 2765047632110736392u, 6913895465144932797u, 13933908737391547354u, 11979941794848250745u, 18284354593497872805u, 14788350434610717105u, 14788350434610717105u, 11757427181621902203u, 11757427181621902203u, 17587498802488935006u, 13252429789225637111u, 11758661062106979344u, 14788350434610717105u, 13980548886976666139u, 8326488057898461530u, 12469435911545695789u, 14788350434610717105u},
      {9015078408811051637u, 9170594973854689056u, 11989427083371844262u, 17217806543085532545u, 3358185999644066481u, 9309261232863300889u, 10690183298588479806u, 15797236479193004945u, 13615018707618778318u, 8258095949446898209u, 8943556415874315709u, 13896009091291723784u, 5558979605539197941u, 5558979605539197941u, 12161962213042174405u, 12161962213042174405u, 8380634592261455089u, 12161962213042174405u, 16968173316610726447u, 5558979605539197941u, 5059227818991230755u, 17872423681279985942u, 4270389044070481089u, 950292983220181715u},
      {2346338127640461313u, 5180207502290149353u, 167628235502917649u, 6552953813520893877u, 810222339887253786u, 4716739449251538456u, 872654204511469987u, 15797236479193004945u, 17237553427674209229u, 5458811751632259537u, 391118989516948094u, 9334139262106794510u, 950292983220181715u, 950292983220181715u, 11757427181621902203u, 11757427181621902203u, 17890138669705874009u, 13252429789225637111u, 9355767429796523422u, 950292983220181715u, 1754669205484853016u, 11237600311775001955u, 7490074841324400124u, 950292983220181715u},
      {2287129322153336771u, 161190967501753954u, 10409781812567543713u, 10464302754234670837u, 10902106468651728207u, 8834422887411311372u, 2062552828332924747u, 14500226978347576290u, 17192133851751628122u, 855976414916626734u, 9114377177870155595u, 4012336284556289552u, 5546982021105711229u, 5546982021105711229u, 11757427181621902203u, 11757427181621902203u, 2606133521841440774u, 13252429789225637111u, 15584281545069545791u, 5546982021105711229u, 2565016753026270329u, 1723567815116022507u, 15482468546712584913u, 5546982021105711229u},
  };
  std::string table;
  // Nine lattices: sizes 1, 5, 8 and 12 in both sets, and 16 in the lopsided set only.
  const std::vector<std::pair<int, bool>> lattices = {{1, false}, {1, true},  {5, false}, {5, true}, {8, false},
                                                      {8, true},  {12, false}, {12, true}, {16, true}};
  // A size mismatch fails the test up front, yet the loop still runs over every lattice, so the
  // printed table is complete.
  bool all_equal = expected.size() == lattices.size();
  int model = 0;
  for (const auto& [size, lopsided] : lattices) {
    {
      // The table is built from every lattice even after a mismatch, since only the comparison
      // below is skipped.
      const auto actual = values_of(square(size, lopsided));
      table += "      {";
      for (const auto h : actual) table += std::to_string(h) + "u, ";
      table += "},\n";
      // expected is indexed only while all_equal still holds, and that flag starts false if the
      // tables differ in size, so a shorter expected is never read past its end.
      if (all_equal && actual != expected[std::size_t(model)]) all_equal = false;
      ++model;
    }
  }
  // A single EXPECT for the whole table reports every lattice's current hashes in one message
  // rather than stopping at the first differing row.
  EXPECT_TRUE(all_equal) << "the bits moved; today's hashes:\n" << table;
}

}  // namespace
}  // namespace lindhard
