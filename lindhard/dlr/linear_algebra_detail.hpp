// The dense linear algebra of the compact basis, written out in plain scalar
// loops: the node selection has to give the same nodes bit for bit on every
// platform, so it may not go through vectorised kernels whose summation
// order or fused multiply-adds change with the instruction set.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace lindhard::dlr_internal {

inline double magnitude2(double x) { return x * x; }
inline double magnitude2(std::complex<double> x) { return x.real() * x.real() + x.imag() * x.imag(); }
inline double conjugate(double x) { return x; }
inline std::complex<double> conjugate(std::complex<double> x) { return std::conj(x); }

// Columns of an m x n matrix, column j at [j * m, (j + 1) * m).
template <class T>
struct Columns {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<T> values;
  T* column(std::size_t j) { return values.data() + j * rows; }
  const T* column(std::size_t j) const { return values.data() + j * rows; }
};

// Column-pivoted Gram-Schmidt: the columns chosen in turn, each the one of
// largest remaining norm after the chosen ones are projected out. Stops after
// max_rank columns or when no remaining norm exceeds tolerance. The norms are recomputed, not downdated, and each
// new direction is orthogonalised twice, so that the residual norms stay
// accurate down to rounding. A column within a relative 1e-10 of the largest
// norm counts as a tie, won by the lowest index: choices do not hinge on the
// last bits of a norm. Returns the chosen column indices in the order chosen.
template <class T>
std::vector<std::size_t> pivoted_columns(Columns<T> a, double tolerance, std::size_t max_rank) {
  const std::size_t m = a.rows, n = a.columns;
  std::vector<double> norm2(n);
  for (std::size_t j = 0; j < n; ++j) {
    double s = 0.0;
    const T* c = a.column(j);
    for (std::size_t i = 0; i < m; ++i) s += magnitude2(c[i]);
    norm2[j] = s;
  }
  const double threshold = tolerance * tolerance;
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> chosen;
  std::vector<T> basis;  // orthonormal directions, each of length m
  max_rank = std::min({max_rank, m, n});
  while (chosen.size() < max_rank) {
    double largest = -1.0;
    for (std::size_t j = 0; j < n; ++j)
      if (!taken[j]) largest = std::max(largest, norm2[j]);
    if (!(largest > threshold)) break;
    std::size_t pick = n;
    for (std::size_t j = 0; j < n; ++j) {
      if (!taken[j] && norm2[j] >= largest * (1.0 - 1e-10)) {
        pick = j;
        break;
      }
    }
    taken[pick] = true;
    chosen.push_back(pick);
    std::vector<T> q(a.column(pick), a.column(pick) + m);
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t b = 0; b < basis.size() / m; ++b) {
        const T* e = basis.data() + b * m;
        T dot{};
        for (std::size_t i = 0; i < m; ++i) dot += conjugate(e[i]) * q[i];
        for (std::size_t i = 0; i < m; ++i) q[i] -= dot * e[i];
      }
    }
    double s = 0.0;
    for (std::size_t i = 0; i < m; ++i) s += magnitude2(q[i]);
    const double length = std::sqrt(s);
    for (std::size_t i = 0; i < m; ++i) q[i] /= length;
    basis.insert(basis.end(), q.begin(), q.end());
    for (std::size_t j = 0; j < n; ++j) {
      if (taken[j]) continue;
      T* c = a.column(j);
      T dot{};
      for (std::size_t i = 0; i < m; ++i) dot += conjugate(q[i]) * c[i];
      double r = 0.0;
      for (std::size_t i = 0; i < m; ++i) {
        c[i] -= dot * q[i];
        r += magnitude2(c[i]);
      }
      norm2[j] = r;
    }
  }
  return chosen;
}

// LU factorisation with partial pivoting of the n x n row-major matrix a,
// in place; pivot[k] is the row swapped with row k at step k.
template <class T>
void lu_factor(std::vector<T>& a, std::size_t n, std::vector<std::size_t>& pivot) {
  pivot.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < n; ++i)
      if (std::abs(a[i * n + k]) > std::abs(a[p * n + k])) p = i;
    pivot[k] = p;
    if (p != k)
      for (std::size_t j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
    if (a[k * n + k] == T{}) throw std::invalid_argument("lindhard::Dlr: singular node matrix");
    for (std::size_t i = k + 1; i < n; ++i) {
      const T l = a[i * n + k] / a[k * n + k];
      a[i * n + k] = l;
      for (std::size_t j = k + 1; j < n; ++j) a[i * n + j] -= l * a[k * n + j];
    }
  }
}

// Solves in place with the factors of lu_factor for `width` right-hand sides
// held as rows of x: unknown i of right-hand side c at x[i * stride + c]. The
// inner loops run along the right-hand sides, the same operations in the same
// order for each, so a column's result does not depend on the others.
template <class T, class V>
void lu_solve(const T* lu, const std::size_t* pivot, std::size_t n, V* x, std::size_t width, std::size_t stride) {
  for (std::size_t k = 0; k < n; ++k)
    if (pivot[k] != k) std::swap_ranges(x + k * stride, x + k * stride + width, x + pivot[k] * stride);
  for (std::size_t i = 1; i < n; ++i) {
    V* xi = x + i * stride;
    for (std::size_t k = 0; k < i; ++k) {
      const T l = lu[i * n + k];
      const V* xk = x + k * stride;
      for (std::size_t c = 0; c < width; ++c) xi[c] -= l * xk[c];
    }
  }
  for (std::size_t i = n; i-- > 0;) {
    V* xi = x + i * stride;
    for (std::size_t k = i + 1; k < n; ++k) {
      const T u = lu[i * n + k];
      const V* xk = x + k * stride;
      for (std::size_t c = 0; c < width; ++c) xi[c] -= u * xk[c];
    }
    const T d = lu[i * n + i];
    for (std::size_t c = 0; c < width; ++c) xi[c] /= d;
  }
}

}  // namespace lindhard::dlr_internal
