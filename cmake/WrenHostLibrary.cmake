# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# wren_host_library(NAME SOURCES file... [INCLUDE dir...] [LINK target...]
#                   [HOST_DEPS host-library...])
#
# Code that drives wren as a host does (the simulator, the wren command, the
# bridge): its sources compile once, against the public headers only, and are
# archived twice:
#   NAME           links libwren.so (wren::wren): what the tools link, so a
#                  gap in the public API is a link error here;
#   NAME_internal  links the internal archive instead: for tests, benchmarks
#                  and fuzzers, which also reach internal stages and must not
#                  see two copies of the library's singletons.
# INCLUDE and LINK are the library's own usage requirements (its directory,
# third-party targets); HOST_DEPS are other host libraries it builds on.
function(wren_host_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;INCLUDE;LINK;HOST_DEPS")
  add_library(${name}_usage INTERFACE)
  target_include_directories(${name}_usage INTERFACE ${arg_INCLUDE})
  target_link_libraries(${name}_usage INTERFACE wren_headers ${arg_LINK})
  foreach(dep IN LISTS arg_HOST_DEPS)
    target_link_libraries(${name}_usage INTERFACE ${dep}_usage)
  endforeach()

  add_library(${name}_objects OBJECT ${arg_SOURCES})
  target_link_libraries(${name}_objects PRIVATE ${name}_usage)
  wren_target_warnings(${name}_objects)

  add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PUBLIC ${name}_usage ${arg_HOST_DEPS} wren::wren)
  add_library(${name}_internal STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name}_internal PUBLIC ${name}_usage wren_internal)
  foreach(dep IN LISTS arg_HOST_DEPS)
    target_link_libraries(${name}_internal PUBLIC ${dep}_internal)
  endforeach()
endfunction()
