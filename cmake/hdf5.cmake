# Finds the HDF5 C library for lindhard-rpa's -o FILE.h5 (cli/hdf5_writer.cpp):
# only the command line links it, so that the library keeps needing only the
# standard library (Debian: libhdf5-dev, which puts the serial library under
# hdf5/serial). Without it -o FILE.h5 is refused with one line naming the
# package; .npz and CSV stay. (CMake's FindHDF5 would need the C language
# enabled for its checks; a header and a library are all this takes.)
option(LINDHARD_HDF5 "Let lindhard-rpa write HDF5 when the HDF5 C library is found (default: ON)" ON)
set(LINDHARD_HDF5_FOUND OFF)
# CMAKE_DISABLE_FIND_PACKAGE_HDF5 hides HDF5, as it would a find_package.
if(LINDHARD_HDF5 AND NOT CMAKE_DISABLE_FIND_PACKAGE_HDF5)
  find_path(LINDHARD_HDF5_INCLUDE_DIR hdf5.h PATH_SUFFIXES hdf5/serial)
  find_library(LINDHARD_HDF5_LIBRARY NAMES hdf5_serial hdf5 PATH_SUFFIXES hdf5/serial)
  if(LINDHARD_HDF5_INCLUDE_DIR AND LINDHARD_HDF5_LIBRARY)
    set(LINDHARD_HDF5_FOUND ON)
    if(NOT TARGET lindhard_hdf5_c)
      add_library(lindhard_hdf5_c INTERFACE IMPORTED GLOBAL)
      target_include_directories(lindhard_hdf5_c SYSTEM INTERFACE ${LINDHARD_HDF5_INCLUDE_DIR})
      target_link_libraries(lindhard_hdf5_c INTERFACE ${LINDHARD_HDF5_LIBRARY})
    endif()
    message(STATUS "lindhard: lindhard-rpa writes HDF5 with ${LINDHARD_HDF5_LIBRARY}")
  else()
    message(STATUS "lindhard: HDF5 not found, lindhard-rpa writes no HDF5")
  endif()
endif()
