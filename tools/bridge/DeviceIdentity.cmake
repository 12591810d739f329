# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The virtual touchscreen's bus, vendor, product and version id, read from
# DeviceIdentity.h (the one place they are defined) as four lower-case hex
# digits each, the form udev and sysfs show them in:
#   WREN_DEVICE_BUSTYPE WREN_DEVICE_VENDOR WREN_DEVICE_PRODUCT WREN_DEVICE_VERSION
# For example: configure_file(70-wren.rules.in 70-wren.rules @ONLY) with
# ATTRS{id/vendor}=="@WREN_DEVICE_VENDOR@" in the template.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/DeviceIdentity.h _wren_identity_lines
     REGEX "static constexpr unsigned int k[A-Za-z]+ = 0x[0-9a-f]+;")
foreach(_field BusType Vendor Product Version)
  string(TOUPPER ${_field} _upper)
  set(WREN_DEVICE_${_upper} "")
  foreach(_line IN LISTS _wren_identity_lines)
    if(_line MATCHES "k${_field} = 0x([0-9a-f]+);")
      set(WREN_DEVICE_${_upper} ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT WREN_DEVICE_${_upper} MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
    message(FATAL_ERROR "DeviceIdentity.h: k${_field} is not four hex digits")
  endif()
endforeach()
