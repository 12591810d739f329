# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# Warnings are scoped to wren's own targets; they become errors only when
# WREN_WERROR is on, as CI sets it.
function(wren_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(WREN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
