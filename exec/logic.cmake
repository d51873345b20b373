# The logic's sources: decides everything, knows no Windows. Shared by the
# top-level build and the fuzz build, so both compile the same files.
include(${CMAKE_CURRENT_LIST_DIR}/digest.cmake)

set(LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/launch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archive_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/built_in.cpp
  ${CMAKE_CURRENT_LIST_DIR}/child.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/option_variables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_copier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wipe.cpp
  ${DIGEST_SOURCES})
