# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Script mode: -DWREN_BUILD_DIR -DSOURCE_DIR -DCONSUMER_SOURCE_DIR -DWORK_DIR -DCXX
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${WREN_BUILD_DIR} --prefix ${prefix})
# Exactly the headers of include/wren/ are installed, under include/wren/ and
# nowhere else: no internal header and no generic name lands on a host's path.
file(GLOB expected RELATIVE ${SOURCE_DIR}/include/wren ${SOURCE_DIR}/include/wren/*.h)
file(GLOB_RECURSE installed RELATIVE ${prefix}/include ${prefix}/include/*)
list(TRANSFORM expected PREPEND wren/)
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed headers differ from include/wren:\n"
    "installed: ${installed}\nexpected: ${expected}")
endif()

file(GLOB libdirs LIST_DIRECTORIES true ${prefix}/lib*)
set(ENV{WREN_CONFIG} ${WORK_DIR}/wrenconfig.ini)

# pkg-config
set(pc_path "")
foreach(dir ${libdirs})
  file(GLOB_RECURSE pcs ${dir}/wren.pc)
  foreach(pc ${pcs})
    get_filename_component(pcdir ${pc} DIRECTORY)
    set(pc_path ${pcdir})
  endforeach()
endforeach()
set(ENV{PKG_CONFIG_PATH} ${pc_path})
run(pkg-config --cflags wren)
string(STRIP "${last_output}" cflags)
string(REGEX REPLACE "^-I" "" cflags_dir "${cflags}")
file(REAL_PATH "${cflags_dir}" cflags_dir)
file(REAL_PATH "${prefix}/include" prefix_include)
if(NOT cflags MATCHES "^-I[^ ]+$" OR NOT cflags_dir STREQUAL prefix_include)
  message(FATAL_ERROR "pkg-config --cflags wren gives '${cflags}', not -I${prefix}/include")
endif()
run(pkg-config --cflags --libs wren)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 -Wall -Wextra -Werror ${CONSUMER_SOURCE_DIR}/main.cpp ${flags} -o ${WORK_DIR}/consumer-pc)
run(pkg-config --variable=libdir wren)
string(STRIP "${last_output}" libdir)
set(ENV{LD_LIBRARY_PATH} ${libdir})
run(${WORK_DIR}/consumer-pc)
if(NOT last_output MATCHES "consumer ok")
  message(FATAL_ERROR "pkg-config consumer printed: ${last_output}")
endif()

# find_package
run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/consumer)
if(NOT last_output MATCHES "consumer ok")
  message(FATAL_ERROR "find_package consumer printed: ${last_output}")
endif()
