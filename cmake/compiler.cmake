# Which compilers can build lindhard, and the flags that only they understand.
#
# The vector FFT paths are written with the GCC/Clang vector extensions and
# __builtin_shufflevector, which GCC has from version 12 and Clang handles as
# the code needs from version 14. An older or a different compiler is refused
# here, at configure time, with the reason, instead of failing later with a
# page of errors in the vector units of fft/.
set(LINDHARD_MIN_GNU 12)
set(LINDHARD_MIN_Clang 14)
set(LINDHARD_MIN_AppleClang 14)
set(lindhard_name_GNU GCC)
set(lindhard_name_Clang Clang)
set(lindhard_name_AppleClang "Apple Clang")

set(lindhard_compiler "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} (${CMAKE_CXX_COMPILER})")
if(NOT DEFINED LINDHARD_MIN_${CMAKE_CXX_COMPILER_ID})
  message(FATAL_ERROR "lindhard needs GCC >= ${LINDHARD_MIN_GNU} or Clang >= ${LINDHARD_MIN_Clang}, "
                      "found ${lindhard_compiler}: its vector FFT code uses the GCC/Clang vector "
                      "extensions. Configure a fresh build folder with -DCMAKE_CXX_COMPILER=g++ or clang++.")
elseif(CMAKE_CXX_COMPILER_VERSION VERSION_LESS LINDHARD_MIN_${CMAKE_CXX_COMPILER_ID})
  message(FATAL_ERROR "lindhard needs ${lindhard_name_${CMAKE_CXX_COMPILER_ID}} >= ${LINDHARD_MIN_${CMAKE_CXX_COMPILER_ID}}, "
                      "found ${lindhard_compiler}: older versions cannot build its vector FFT code "
                      "(__builtin_shufflevector). Configure a fresh build folder with a newer compiler, "
                      "e.g. -DCMAKE_CXX_COMPILER=g++-12 or clang++-14.")
endif()

# GCC and Clang spellings. Every compiler accepted above understands them; a
# compiler added to that list must bring its own spellings here.
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
  # Results must not depend on whether the compiler fuses a multiply and an
  # add, so contraction is off for every target, the library's users' code
  # included only through our own translation units.
  set(LINDHARD_FP_FLAGS -ffp-contract=off)
  set(LINDHARD_WARNING_FLAGS -Wall -Wextra -Wpedantic)
  # Division by zero in floating point is part of the contract (non-finite
  # results are passed on), so it is not flagged.
  set(LINDHARD_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND LINDHARD_SAN_FLAGS -fsanitize=float-cast-overflow)
  endif()
endif()

# Code for an instruction set beyond the architecture's baseline lives in
# translation units of its own, compiled with that set's flags and only for a
# processor that can have it; the library reaches them after asking the
# processor probe (lindhard/cpu). Never with FMA: fusing would change results.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
  set(LINDHARD_X86_64 ON)
else()
  set(LINDHARD_X86_64 OFF)
endif()
set(LINDHARD_AVX2_FLAGS -mavx2 -mno-fma)
set(LINDHARD_AVX512_FLAGS -mavx512f -mno-fma)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Clang ties FMA to AVX-512F and drops both on -mno-fma; -ffp-contract=off
  # still keeps it from fusing.
  set(LINDHARD_AVX512_FLAGS -mavx512f)
endif()

# lindhard_x86_64_source(<file> <flags>...): <file>, listed in its module's
# SOURCES, is compiled with <flags> on x86-64 and left out elsewhere (it stays
# listed, as the house test wants every file of a module listed). The wide
# vector types of these units pass no ABI boundary, hence -Wno-psabi.
function(lindhard_x86_64_source file)
  if(LINDHARD_X86_64)
    set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "${ARGN};-Wno-psabi")
  else()
    set_source_files_properties(${file} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
endfunction()

# lindhard_portable_vector_source(<file>): a unit of generic vector code built
# everywhere at the baseline; its wider vector types (used only in code for
# the wider units, never instantiated here) pass no ABI boundary either.
function(lindhard_portable_vector_source file)
  set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-Wno-psabi")
endfunction()
