#include "npz.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "output.hpp"

namespace lindhard::cli {
namespace {

static_assert(std::endian::native == std::endian::little, "the .npy members are written in the machine's order");

// CRC-32 (the zip format's: reflected polynomial 0xEDB88320), eight bytes at
// a step through eight tables ("slicing by 8"): table k holds the CRC of a
// byte followed by k zero bytes, so that a 256 MiB member costs a fraction of
// its write.
constexpr std::array<std::array<std::uint32_t, 256>, 8> crc_tables() {
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t n = 0; n < 256; ++n) tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFFu];
  return tables;
}
constexpr auto crc_bytes = crc_tables();

std::uint32_t le32_at(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t crc32(std::uint32_t crc, const unsigned char* data, std::size_t bytes) {
  const auto& t = crc_bytes;
  crc = ~crc;
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    const std::uint32_t low = crc ^ le32_at(data + i), high = le32_at(data + i + 4);
    crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
          t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
  }
  for (; i < bytes; ++i) crc = t[0][(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

void le16(std::string& out, unsigned value) {
  out += char(value & 0xFFu);
  out += char((value >> 8) & 0xFFu);
}
void le32(std::string& out, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) out += char((value >> (8 * k)) & 0xFFu);
}

// The .npy header of format 1.0: magic, version, length, then the dict padded
// with spaces so that the data starts at a multiple of 64 bytes.
std::string npy_header(const std::string& descr, const std::vector<std::size_t>& shape) {
  std::string dims;  // Python's tuple: (), (2,), (2, 3)
  for (std::size_t d = 0; d < shape.size(); ++d) dims += (d ? ", " : "") + std::to_string(shape[d]);
  if (shape.size() == 1) dims += ",";
  std::string dict = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': (" + dims + "), }";
  const std::size_t unpadded = 10 + dict.size() + 1;
  dict.append((64 - unpadded % 64) % 64, ' ');
  dict += '\n';
  std::string header = "\x93NUMPY";
  header += char(1);
  header += char(0);
  le16(header, unsigned(dict.size()));
  return header + dict;
}

// 1980-01-01 00:00, the earliest time a zip entry can carry.
constexpr unsigned zip_time = 0, zip_date = (0u << 9) | (1u << 5) | 1u;
constexpr std::uint64_t zip_limit = std::numeric_limits<std::uint32_t>::max();

}  // namespace

void NpzWriter::put(const void* data, std::size_t bytes) {
  // In pieces, so that a large result streams out at the disk's pace.
  constexpr std::size_t piece = std::size_t(16) << 20;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t done = 0; done < bytes; done += piece) {
    const std::size_t n = std::min(piece, bytes - done);
    if (std::fwrite(p + done, 1, n, out_) != n) return;  // the caller checks the stream
    if (progress) progress(done + n, bytes);
  }
  written_ += bytes;
}

void NpzWriter::member(const std::string& name, const std::string& descr, const std::vector<std::size_t>& shape,
                       const unsigned char* data, std::size_t bytes) {
  const std::string file = name + ".npy";
  const std::string header = npy_header(descr, shape);
  const std::uint64_t size = header.size() + std::uint64_t(bytes);
  if (size > zip_limit || written_ + size + 2 * file.size() + 200 > zip_limit) {
    throw UsageError("--output: " + file + " would make the .npz larger than 4 GiB, which it cannot hold; write "
                     "the grid as CSV or fewer frequencies at a time");
  }
  std::uint32_t crc = crc32(0, reinterpret_cast<const unsigned char*>(header.data()), header.size());
  crc = crc32(crc, data, bytes);
  Entry entry{file, crc, std::uint32_t(size), std::uint32_t(written_)};
  std::string local;
  le32(local, 0x04034b50u);  // local file header
  le16(local, 20);           // version needed: 2.0
  le16(local, 0);            // flags
  le16(local, 0);            // stored
  le16(local, zip_time);
  le16(local, zip_date);
  le32(local, entry.crc);
  le32(local, entry.size);   // compressed size
  le32(local, entry.size);   // uncompressed size
  le16(local, unsigned(file.size()));
  le16(local, 0);            // no extra field
  local += file;
  put(local.data(), local.size());
  put(header.data(), header.size());
  put(data, bytes);
  entries_.push_back(entry);
}

void NpzWriter::add(const std::string& name, std::span<const std::complex<double>> values,
                    std::vector<std::size_t> shape) {
  member(name, "<c16", shape, reinterpret_cast<const unsigned char*>(values.data()), values.size_bytes());
}

void NpzWriter::add(const std::string& name, std::span<const double> values, std::vector<std::size_t> shape) {
  member(name, "<f8", shape, reinterpret_cast<const unsigned char*>(values.data()), values.size_bytes());
}

void NpzWriter::add(const std::string& name, std::span<const std::int64_t> values, std::vector<std::size_t> shape) {
  member(name, "<i8", shape, reinterpret_cast<const unsigned char*>(values.data()), values.size_bytes());
}

void NpzWriter::add_text(const std::string& name, const std::string& text) {
  // numpy's unicode dtype is UTF-32: four bytes a character.
  std::vector<unsigned char> utf32(4 * text.size(), 0);
  for (std::size_t i = 0; i < text.size(); ++i) utf32[4 * i] = static_cast<unsigned char>(text[i]);
  member(name, "<U" + std::to_string(std::max<std::size_t>(text.size(), 1)), {}, utf32.data(), utf32.size());
}

void NpzWriter::finish() {
  const std::uint64_t start = written_;
  std::string directory;
  for (const Entry& e : entries_) {
    le32(directory, 0x02014b50u);  // central directory header
    le16(directory, 20);           // made by: 2.0
    le16(directory, 20);           // needed: 2.0
    le16(directory, 0);
    le16(directory, 0);
    le16(directory, zip_time);
    le16(directory, zip_date);
    le32(directory, e.crc);
    le32(directory, e.size);
    le32(directory, e.size);
    le16(directory, unsigned(e.name.size()));
    le16(directory, 0);  // extra
    le16(directory, 0);  // comment
    le16(directory, 0);  // disk
    le16(directory, 0);  // internal attributes
    le32(directory, 0);  // external attributes
    le32(directory, e.offset);
    directory += e.name;
  }
  std::string end;
  le32(end, 0x06054b50u);  // end of central directory
  le16(end, 0);
  le16(end, 0);
  le16(end, unsigned(entries_.size()));
  le16(end, unsigned(entries_.size()));
  le32(end, std::uint32_t(directory.size()));
  le32(end, std::uint32_t(start));
  le16(end, 0);  // comment
  put(directory.data(), directory.size());
  put(end.data(), end.size());
}

}  // namespace lindhard::cli
