# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The wren authors
# The sources of the bridge library, wren_bridge.
set(WREN_BRIDGE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BridgeCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BridgeSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CalibrateCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CalibrationPlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckTouch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureFrameSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EvemuWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KernelEventFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibinputRecordWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LiveFrameSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScenarioCapture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TouchEventMapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UinputCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UinputDevice.cpp)
