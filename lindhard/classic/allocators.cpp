/*
 * Allocates one-, two- and three-dimensional int and double arrays with malloc, and frees them.
 * The matrix and cube forms are tables of pointers into one contiguous element block. Every count
 * goes through checked_count first. A negative extent, an overflowing size or a failed malloc
 * prints a message and ends the process with status 1 instead of returning null. Each array must
 * be released by its matching delete routine, which finds the blocks through m[0] or cube[0] and
 * cube[0][0], so those pointers must stay as allocated.
 */
#include <lindhard/classic/allocators.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace lindhard {

namespace {

[[noreturn]] void allocation_failure() {
  std::fprintf(stderr, "Allocation Failure!\n");
  std::exit(1);
}

// Element count n1*n2*... as a size, or failure for a negative factor or a
// product whose byte size overflows: a shorter block than the shape claims must
// never be handed out.
std::size_t checked_count(std::size_t element_size, std::initializer_list<int> factors) {
  std::size_t count = 1;
  for (const int f : factors) {
    if (f < 0) allocation_failure();
    if (__builtin_mul_overflow(count, static_cast<std::size_t>(f), &count)) allocation_failure();
  }
  std::size_t bytes = 0;
  // The byte size is also capped at PTRDIFF_MAX, so that the difference of any two pointers within
  // the block stays representable.
  if (__builtin_mul_overflow(count, element_size, &bytes) ||
      bytes > static_cast<std::size_t>(PTRDIFF_MAX)) {
    allocation_failure();
  }
  return count;
}

template <class T>
T* allocate(std::size_t count) {
  // count * sizeof(T) was checked by checked_count.
  void* block = std::malloc(count * sizeof(T));
  if (block == nullptr) allocation_failure();
  return static_cast<T*>(block);
}

template <class T>
T* new_vector(int n) {
  return allocate<T>(checked_count(sizeof(T), {n}));
}

template <class T>
T** new_matrix(int n1, int n2) {
  const std::size_t rows = checked_count(sizeof(T*), {n1});
  const std::size_t elements = checked_count(sizeof(T), {n1, n2});
  // With no rows there is still a slot 0, where the release routine finds the
  // element block.
  T** m = allocate<T*>(rows == 0 ? 1 : rows);
  T* block = allocate<T>(elements);
  m[0] = block;
  // Each row starts n2 elements after the one before: with n1 = 3 and n2 = 4, the rows start at
  // element offsets 0, 4 and 8 of the one block.
  for (std::size_t i = 1; i < rows; ++i) m[i] = m[i - 1] + n2;
  return m;
}

template <class T>
T*** new_cube(int n1, int n2, int n3) {
  const std::size_t tops = checked_count(sizeof(T**), {n1});
  const std::size_t rows = checked_count(sizeof(T*), {n1, n2});
  const std::size_t elements = checked_count(sizeof(T), {n1, n2, n3});
  T*** cube = allocate<T**>(tops == 0 ? 1 : tops);
  T** row_pointers = allocate<T*>(rows == 0 ? 1 : rows);
  cube[0] = row_pointers;
  // cube[i] points n2 row pointers past cube[i-1], so cube[i][j] is row_pointers[i*n2 + j]: with
  // n2 = 4 and n3 = 5, cube[1][2] is row 6 and starts at element 30.
  for (std::size_t i = 1; i < tops; ++i) cube[i] = cube[i - 1] + n2;
  T* block = allocate<T>(elements);
  row_pointers[0] = block;
  for (std::size_t r = 1; r < rows; ++r) row_pointers[r] = row_pointers[r - 1] + n3;
  return cube;
}

template <class T>
void delete_matrix(T** m) {
  std::free(m[0]);
  std::free(m);
}

template <class T>
void delete_cube(T*** cube) {
  // The order matters, because the element block is reached through cube[0][0] and the row table
  // through cube[0]: both must be freed before cube itself.
  std::free(cube[0][0]);
  std::free(cube[0]);
  std::free(cube);
}

}  // namespace

int* new_int_vector(int n) { return new_vector<int>(n); }
double* new_double_vector(int n) { return new_vector<double>(n); }
int** new_int_matrix(int n1, int n2) { return new_matrix<int>(n1, n2); }
double** new_double_matrix(int n1, int n2) { return new_matrix<double>(n1, n2); }
int*** new_int_cube(int n1, int n2, int n3) { return new_cube<int>(n1, n2, n3); }
double*** new_double_cube(int n1, int n2, int n3) { return new_cube<double>(n1, n2, n3); }

void delete_int_vector(int* v) { std::free(v); }
void delete_double_vector(double* v) { std::free(v); }
void delete_int_matrix(int** m) { delete_matrix(m); }
void delete_double_matrix(double** m) { delete_matrix(m); }
void delete_int_cube(int*** cube) { delete_cube(cube); }
void delete_double_cube(double*** cube) { delete_cube(cube); }

}  // namespace lindhard
