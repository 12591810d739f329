# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
include(CMakePackageConfigHelpers)

install(TARGETS wren EXPORT wrenTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Only the headers under include/wren/: the host API and what its class
# definitions need. The internal headers in include/ stay in the tree.
install(DIRECTORY include/wren/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wren
  FILES_MATCHING PATTERN "*.h")

install(EXPORT wrenTargets
  NAMESPACE wren::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/wren)
configure_package_config_file(cmake/wrenConfig.cmake.in
  ${PROJECT_BINARY_DIR}/wrenConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/wren)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/wrenConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/wrenConfig.cmake
  ${PROJECT_BINARY_DIR}/wrenConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/wren)

# The .pc file locates the prefix from its own directory, so the installed
# tree works wherever it is installed (or moved) to.
file(RELATIVE_PATH WREN_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/wren.pc.in ${PROJECT_BINARY_DIR}/wren.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/wren.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
