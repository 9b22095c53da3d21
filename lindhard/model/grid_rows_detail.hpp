// How the grid's sums walk a table of any number of dimensions. A table of
// extents (L1, ..., Ln) is held as rows of its last extent Ln, row r standing
// for the leading indices (i1, ..., i_{n-1}) in row-major order; the sums run
// along the rows, so the lanes, the padding and the doubled rows that make
// eps(k + q) one straight run are the same whatever n is. Only the row of
// k + q needs the leading indices: each is shifted by q's and taken modulo its
// own extent. The tables reach three dimensions, so the leading indices are
// (i1, i2) with extents (outer, inner), inner = 1 in two dimensions, where the
// shifted row is (i1 + a1) mod L1, the square lattice's (i + a) mod L.
//
// Internal linkage and nothing of the standard library, as the vector units
// that include it require (grid_kernel_detail.hpp).
#pragma once

namespace lindhard::model_internal {
namespace {

// The row of k + q while row i of k runs from 0 upwards, one next() per row.
struct ShiftedRows {
  int inner, outer, a1, a2;
  int i1 = 0, i2 = 0;

  // rows = L1 ... L_{n-1}, inner = L_{n-1} in three dimensions (1 in two),
  // a = the row of q.
  inline __attribute__((always_inline)) ShiftedRows(int rows, int inner_extent, int a)
      : inner(inner_extent), outer(rows / inner_extent), a1(a / inner_extent), a2(a % inner_extent) {}

  [[nodiscard]] inline __attribute__((always_inline)) int row() const {
    return ((i1 + a1) % outer) * inner + (i2 + a2) % inner;
  }

  inline __attribute__((always_inline)) void next() {
    if (++i2 == inner) {
      i2 = 0;
      ++i1;
    }
  }
};

// Whether the work was abandoned (GridOptions::poll threw): read once per row
// of the table, so that a sum of any size stops within a row. A plain bool
// read with the compiler's atomic builtin, which instantiates nothing.
[[nodiscard]] inline __attribute__((always_inline)) bool stopped(const bool* stop) {
  return stop != nullptr && __atomic_load_n(stop, __ATOMIC_RELAXED);
}

}  // namespace
}  // namespace lindhard::model_internal
