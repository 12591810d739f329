# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Script mode: -DNM=nm -DLIBRARY=libwren.so -DSYMBOLS=libwren.symbols
# The library exports exactly the listed symbols, each in version node WREN_1:
# a symbol exported without being listed, or listed without being exported,
# fails.
cmake_minimum_required(VERSION 3.21)
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
  RESULT_VARIABLE result OUTPUT_VARIABLE table ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()

file(STRINGS ${SYMBOLS} listed)
string(REPLACE "\n" ";" rows "${table}")
set(exported "")
set(unversioned "")
foreach(row IN LISTS rows)
  # "<address> <type> <name>[@@NODE]"; the node's own symbol has type A.
  if(NOT row MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.*)$")
    continue()
  endif()
  set(type ${CMAKE_MATCH_1})
  set(name "${CMAKE_MATCH_2}")
  if(type STREQUAL "A")
    continue()
  endif()
  if(name MATCHES "^(.*)@@WREN_1$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  else()
    list(APPEND unversioned "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES exported)

set(problems "")
foreach(name IN LISTS exported)
  if(NOT name IN_LIST listed)
    string(APPEND problems "exported but not listed: ${name}\n")
  endif()
endforeach()
foreach(name IN LISTS listed)
  if(NOT name IN_LIST exported)
    string(APPEND problems "listed but not exported: ${name}\n")
  endif()
endforeach()
foreach(name IN LISTS unversioned)
  string(APPEND problems "exported outside node WREN_1: ${name}\n")
endforeach()
if(problems)
  message(FATAL_ERROR "libwren.so and src/libwren.sym differ:\n${problems}")
endif()
list(LENGTH exported count)
message(STATUS "libwren.so exports the ${count} listed symbols, all in WREN_1")
