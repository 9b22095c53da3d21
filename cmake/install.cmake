# Installs the licence, README and change log under share/doc/lindhard, the
# static library, the public headers under include/lindhard/ (so
# that <lindhard/fft/fft.hpp> reads the same in the tree and installed), a
# CMake package giving lindhard::lindhard, and a pkg-config file.
include(CMakePackageConfigHelpers)

# Each module installs its own public headers (lindhard_module).
install(TARGETS lindhard EXPORT lindhardTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET lindhard_multiprecision)
  install(TARGETS lindhard_multiprecision EXPORT lindhardTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
# lindhard::mpi: its consumers find MPI through the package (LINDHARD_CONFIG_MPI).
set(LINDHARD_CONFIG_MPI OFF)
if(TARGET lindhard_mpi)
  install(TARGETS lindhard_mpi EXPORT lindhardTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(LINDHARD_CONFIG_MPI ON)
endif()
install(TARGETS lindhard_report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/CITATION.cff
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(LINDHARD_LICENSE_FILE ${CMAKE_INSTALL_DOCDIR}/LICENSE)

set(LINDHARD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/lindhard)
install(EXPORT lindhardTargets NAMESPACE lindhard:: DESTINATION ${LINDHARD_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/lindhardConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/lindhardConfig.cmake
                              INSTALL_DESTINATION ${LINDHARD_CMAKE_DIR}
                              PATH_VARS LINDHARD_LICENSE_FILE)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/lindhardConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/lindhardConfig.cmake ${PROJECT_BINARY_DIR}/lindhardConfigVersion.cmake
        DESTINATION ${LINDHARD_CMAKE_DIR})

# The .pc file locates its prefix from its own place, so the tree can be
# installed with --prefix anywhere (or moved) and still be found.
file(RELATIVE_PATH LINDHARD_PC_TO_PREFIX "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
configure_file(${PROJECT_SOURCE_DIR}/cmake/lindhard.pc.in ${PROJECT_BINARY_DIR}/lindhard.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lindhard.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(TARGET lindhard_multiprecision)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/lindhard-multiprecision.pc.in
                 ${PROJECT_BINARY_DIR}/lindhard-multiprecision.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/lindhard-multiprecision.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
