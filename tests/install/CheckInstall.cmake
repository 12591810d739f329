# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Script mode: -DWREN_BUILD_DIR -DCONSUMER_SOURCE_DIR -DWORK_DIR -DCXX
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
foreach(header DspLib.h Memory.h dspOutData.h)
  if(NOT EXISTS ${prefix}/include/wren/${header})
    message(FATAL_ERROR "${header} not installed under include/wren")
  endif()
endforeach()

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
run(pkg-config --cflags --libs wren)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 ${CONSUMER_SOURCE_DIR}/main.cpp ${flags} -o ${WORK_DIR}/consumer-pc)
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
