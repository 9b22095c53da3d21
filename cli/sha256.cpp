/*
 * Computes a SHA-256 digest in pieces: update gathers input into 64-byte blocks and hands each
 * full block to block, which folds it into the eight-word state_. pending_ and pending_size_ hold
 * the bytes of a block not yet full, and total_ counts every byte given. Calls go in order:
 * construct, update any number of times, then hex once, because hex itself feeds the padding
 * through update and leaves the state final.
 */
#include "sha256.hpp"

#include <bit>
#include <cstdio>
#include <cstring>

namespace lindhard::cli {
namespace {

// One constant per round, read as round_constants[t] in the 64 rounds of block.
constexpr std::uint32_t round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

}  // namespace

// Every digest starts from these eight words.
Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::block(const unsigned char* data) {
  std::uint32_t w[64];
  for (int t = 0; t < 16; ++t) {
    // Each 4 bytes are read big-endian: bytes 01 02 03 04 become 0x01020304.
    w[t] = std::uint32_t(data[4 * t]) << 24 | std::uint32_t(data[4 * t + 1]) << 16 |
           std::uint32_t(data[4 * t + 2]) << 8 | std::uint32_t(data[4 * t + 3]);
  }
  // The 16 input words are expanded to the 64 the rounds need.
  for (int t = 16; t < 64; ++t) {
    const std::uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  // Working copies: state_ changes only after all 64 rounds, by the wrapping unsigned additions
  // below.
  auto [a, b, c, d, e, f, g, h] = state_;
  for (int t = 0; t < 64; ++t) {
    const std::uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                             round_constants[t] + w[t];
    const std::uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const std::uint32_t add[8] = {a, b, c, d, e, f, g, h};
  for (int i = 0; i < 8; ++i) state_[i] += add[i];
}

void Sha256::update(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  total_ += bytes;
  // Bytes left from the last call complete that block first; if still short of 64, they stay
  // pending.
  if (pending_size_ > 0) {
    const std::size_t n = std::min(bytes, 64 - pending_size_);
    std::memcpy(pending_.data() + pending_size_, p, n);
    pending_size_ += n;
    p += n;
    bytes -= n;
    if (pending_size_ < 64) return;
    block(pending_.data());
    pending_size_ = 0;
  }
  // Whole blocks are hashed straight from the input, without copying.
  for (; bytes >= 64; p += 64, bytes -= 64) block(p);
  std::memcpy(pending_.data(), p, bytes);
  pending_size_ = bytes;
}

std::string Sha256::hex() {
  // The padding: a 1 bit, zeros to 56 bytes modulo 64, the length in bits (big-endian).
  const std::uint64_t bits = total_ * 8;
  // bits is taken before update, which adds the padding to total_.
  unsigned char tail[72] = {0x80};
  // With 10 bytes pending, zeros is 46 and 54 bytes complete the block; with 60 pending, zeros is
  // 60 and 68 bytes fill two blocks. The largest case, 56 pending, needs 64 + 8 = 72 bytes.
  const std::size_t zeros = (pending_size_ < 56 ? 56 : 120) - pending_size_;
  for (int k = 0; k < 8; ++k) tail[zeros + k] = static_cast<unsigned char>(bits >> (56 - 8 * k));
  update(tail, zeros + 8);
  std::string out;
  char digits[9];
  for (const std::uint32_t word : state_) {
    // %08x keeps leading zeros, so each word gives exactly 8 digits and digits holds 9 for the
    // terminator.
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(word));
    out += digits;
  }
  return out;
}

}  // namespace lindhard::cli
