/*
 * Writes a result file as HDF5 through the C library. The constructor creates the file with
 * timestamps off and links kept in creation order, each add writes one dataset through the private
 * dataset method, and finish writes the root attributes and closes the file. Complex values use a
 * compound of two doubles named r and i, text attributes are variable-length UTF-8 strings, and
 * booleans are an int8 enum. Id wraps each temporary identifier so it is closed on every exit,
 * throws included. finish sets file_ to -1 so the destructor does not close the file again.
 */
#include "hdf5_writer.hpp"

#include <hdf5.h>

#include <algorithm>

namespace lindhard::cli {
namespace {

// 16 << 20 = 16,777,216 bytes, the most one H5Dwrite call is given.
constexpr std::size_t piece_bytes = std::size_t(16) << 20;

// An HDF5 identifier closed on leaving scope.
class Id {
 public:
  // A negative identifier, which is how HDF5 reports a failed create, is never passed to close, so
  // a failure can be wrapped first and tested afterwards.
  Id(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  Id(const Id&) = delete;
  Id& operator=(const Id&) = delete;
  ~Id() {
    if (id_ >= 0) close_(id_);
  }
  operator hid_t() const { return id_; }  // NOLINT: used where HDF5 takes an hid_t

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

// h5py's complex: a compound of two doubles named r and i.
hid_t complex_type() {
  // Sixteen bytes with r at offset 0 and i at offset 8, the same layout as std::complex<double>;
  // the caller closes the returned type.
  const hid_t type = H5Tcreate(H5T_COMPOUND, 2 * sizeof(double));
  H5Tinsert(type, "r", 0, H5T_NATIVE_DOUBLE);
  H5Tinsert(type, "i", sizeof(double), H5T_NATIVE_DOUBLE);
  return type;
}

// A variable-length UTF-8 string, as h5py stores a str attribute.
hid_t text_type() {
  const hid_t type = H5Tcopy(H5T_C_S1);
  H5Tset_size(type, H5T_VARIABLE);
  H5Tset_cset(type, H5T_CSET_UTF8);
  return type;
}

// numpy's bool as h5py stores it: an enum of int8, FALSE 0 and TRUE 1.
hid_t boolean_type() {
  const hid_t type = H5Tenum_create(H5T_NATIVE_INT8);
  const signed char no = 0, yes = 1;
  H5Tenum_insert(type, "FALSE", &no);
  H5Tenum_insert(type, "TRUE", &yes);
  return type;
}

}  // namespace

Hdf5Writer::Hdf5Writer(const std::string& path) : path_(path) {
  // Turns off HDF5's automatic printing of its error stack.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // failures are reported once, by the exception
  const Id fcpl(H5Pcreate(H5P_FILE_CREATE), H5Pclose);
  // No times, and links in the order written, as lindhard.save asks h5py.
  H5Pset_obj_track_times(fcpl, false);
  H5Pset_link_creation_order(fcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED);
  // H5F_ACC_TRUNC replaces any existing file at path.
  file_ = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, fcpl, H5P_DEFAULT);
  if (file_ < 0) throw WriteError("--output: HDF5 cannot create " + path);
}

Hdf5Writer::~Hdf5Writer() {
  if (file_ >= 0) H5Fclose(hid_t(file_));
}

void Hdf5Writer::dataset(const std::string& name, long long memory_type, std::size_t element, const void* data,
                         const std::vector<std::size_t>& shape) {
  const std::vector<hsize_t> dims(shape.begin(), shape.end());
  const Id space(shape.empty() ? H5Screate(H5S_SCALAR) : H5Screate_simple(int(dims.size()), dims.data(), nullptr),
                 H5Sclose);
  const Id dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
  H5Pset_obj_track_times(dcpl, false);
  const Id set(H5Dcreate2(hid_t(file_), name.c_str(), hid_t(memory_type), space, H5P_DEFAULT, dcpl, H5P_DEFAULT),
               H5Dclose);
  // Both are tested only after both are wrapped; Id skips closing whichever is negative.
  if (space < 0 || set < 0) throw WriteError("--output: HDF5 cannot create " + name + " in " + path_);
  const auto* bytes = static_cast<const unsigned char*>(data);
  // A scalar or a dataset with an empty first axis is written in one call, with no slab selection.
  if (shape.empty() || dims[0] == 0) {
    if (H5Dwrite(set, hid_t(memory_type), H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0)
      throw WriteError("--output: cannot write " + path_);
    return;
  }
  // Rows of the first axis, as many at a time as fit in a piece (one at least).
  std::size_t row = element;
  for (std::size_t d = 1; d < dims.size(); ++d) row *= dims[d];
  const std::size_t rows_per_piece = std::max<std::size_t>(1, piece_bytes / std::max<std::size_t>(row, 1));
  for (hsize_t first = 0; first < dims[0]; first += rows_per_piece) {
    std::vector<hsize_t> start(dims.size(), 0), count = dims;
    start[0] = first;
    count[0] = std::min<hsize_t>(rows_per_piece, dims[0] - first);
    const Id memory(H5Screate_simple(int(count.size()), count.data(), nullptr), H5Sclose);
    // The file selection moves down the first axis while the memory side is the contiguous block
    // starting first * row bytes into data.
    H5Sselect_hyperslab(space, H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr);
    if (H5Dwrite(set, hid_t(memory_type), memory, space, H5P_DEFAULT, bytes + first * row) < 0)
      throw WriteError("--output: cannot write " + path_);
    // Progress is reported in bytes, not rows.
    if (progress) progress(std::size_t(first + count[0]) * row, std::size_t(dims[0]) * row);
  }
}

void Hdf5Writer::add(const std::string& name, std::span<const std::complex<double>> values,
                     const std::vector<std::size_t>& shape) {
  const Id type(complex_type(), H5Tclose);
  dataset(name, type, sizeof(std::complex<double>), values.data(), shape);
}

void Hdf5Writer::add(const std::string& name, std::span<const double> values, const std::vector<std::size_t>& shape) {
  dataset(name, H5T_NATIVE_DOUBLE, sizeof(double), values.data(), shape);
}

void Hdf5Writer::add(const std::string& name, std::span<const std::int64_t> values,
                     const std::vector<std::size_t>& shape) {
  dataset(name, H5T_NATIVE_INT64, sizeof(std::int64_t), values.data(), shape);
}

void Hdf5Writer::finish(const Metadata& metadata) {
  const hid_t root = hid_t(file_);
  const Id scalar(H5Screate(H5S_SCALAR), H5Sclose);
  const Id text(text_type(), H5Tclose);
  bool failed = false;
  // Failures are collected instead of thrown so that every Id is released and the file still gets
  // closed before the single throw at the end.
  auto attribute = [&](const std::string& name, hid_t type, const void* value) {
    const Id a(H5Acreate2(root, name.c_str(), type, scalar, H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    failed = failed || a < 0 || H5Awrite(a, type, value) < 0;
  };
  auto put_text = [&](const std::string& name, const std::string& value) {
    // A variable-length string is passed as the address of its char pointer.
    const char* pointer = value.c_str();
    attribute(name, text, &pointer);
  };
  put_text("metadata", metadata.json());
  for (const Metadata::Entry& e : metadata.entries()) {
    // Each entry is written according to its kind, beside the JSON copy above.
    if (e.kind == Metadata::Kind::number) attribute(e.key, H5T_NATIVE_DOUBLE, &e.number);
    if (e.kind == Metadata::Kind::text) put_text(e.key, e.text);
    if (e.kind == Metadata::Kind::integer) {
      const std::int64_t value = e.integer;
      attribute(e.key, H5T_NATIVE_INT64, &value);
    }
  }
  // The conventions, which result_metadata writes as one object: the values
  // every file of this library carries.
  const std::int64_t sign = -1;
  attribute("conventions.fourier_sign", H5T_NATIVE_INT64, &sign);
  const Id boolean(boolean_type(), H5Tclose);
  // 1 is the value boolean_type gives TRUE.
  const signed char yes = 1;
  attribute("conventions.chi0_per_spin", boolean, &yes);
  put_text("conventions.hopping_sign", "plus");
  put_text("conventions.momentum_grid", "2 pi i / L");
  const herr_t closed = H5Fclose(root);
  // Set before the throw, so the destructor never closes the file a second time.
  file_ = -1;
  if (failed || closed < 0) throw WriteError("--output: cannot write " + path_);
}

}  // namespace lindhard::cli
