# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The exported-symbol list src/libwren.sym, with the platform's types filled
# in (WREN_SYMBOL_LIST), and the linker version script made from it
# (WREN_VERSION_SCRIPT): node WREN_1 exports exactly the listed symbols.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(WREN_INT64 "long")
else()
  set(WREN_INT64 "long long")
endif()

set(WREN_SYMBOL_SOURCE ${PROJECT_SOURCE_DIR}/src/libwren.sym)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WREN_SYMBOL_SOURCE})
file(STRINGS ${WREN_SYMBOL_SOURCE} wren_symbol_lines)
set(wren_symbols "")
set(wren_script_entries "")
foreach(line IN LISTS wren_symbol_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REPLACE "@INT64@" "${WREN_INT64}" line "${line}")
  string(APPEND wren_symbols "${line}\n")
  string(APPEND wren_script_entries "      \"${line}\";\n")
endforeach()

set(WREN_SYMBOL_LIST ${PROJECT_BINARY_DIR}/libwren.symbols)
set(WREN_VERSION_SCRIPT ${PROJECT_BINARY_DIR}/libwren.map)
file(WRITE ${WREN_SYMBOL_LIST}.tmp "${wren_symbols}")
file(WRITE ${WREN_VERSION_SCRIPT}.tmp
  "/* Generated from src/libwren.sym; do not edit. */\n"
  "WREN_1 {\n  global:\n    extern \"C++\" {\n${wren_script_entries}    };\n  local:\n    *;\n};\n")
# Rewritten only when changed, so that an unrelated reconfigure relinks nothing.
file(COPY_FILE ${WREN_SYMBOL_LIST}.tmp ${WREN_SYMBOL_LIST} ONLY_IF_DIFFERENT)
file(COPY_FILE ${WREN_VERSION_SCRIPT}.tmp ${WREN_VERSION_SCRIPT} ONLY_IF_DIFFERENT)
