// The original fixed-size interface's array allocators, kept as they always
// behaved. The typed core needs none of them (its scratch is its own and cannot
// be refused); the original fourier_8x8 (classic/fixed_size.hpp) takes its
// scratch from here.
//
// Heap arrays of ints and doubles in one, two and three dimensions. A matrix is
// a row-pointer array into one contiguous element block (m[i][j] is element
// i*n2 + j of m[0]); a cube adds a top level (cube[i][j][k] is element
// (i*n2 + j)*n3 + k of cube[0][0]). Elements are not initialised.
//
// A request the heap refuses, a negative count, or a count whose byte size does
// not fit in memory writes "Allocation Failure!\n" to standard error and ends
// the process with exit(1); these routines never return null. Each array goes
// back through the release routine of its own shape and element type, which
// finds every block through entry 0 of the pointer levels.
#pragma once

namespace lindhard {

[[nodiscard]] int* new_int_vector(int n);
[[nodiscard]] double* new_double_vector(int n);
[[nodiscard]] int** new_int_matrix(int n1, int n2);
[[nodiscard]] double** new_double_matrix(int n1, int n2);
[[nodiscard]] int*** new_int_cube(int n1, int n2, int n3);
[[nodiscard]] double*** new_double_cube(int n1, int n2, int n3);

void delete_int_vector(int* v);
void delete_double_vector(double* v);
void delete_int_matrix(int** m);
void delete_double_matrix(double** m);
void delete_int_cube(int*** cube);
void delete_double_cube(double*** cube);

}  // namespace lindhard
