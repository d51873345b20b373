# The logic's sources: decides everything, knows no Windows. Shared by the
# top-level build and the fuzz build, so both compile the same files.
include(${CMAKE_CURRENT_LIST_DIR}/digest.cmake)

# facts.hpp: what the launcher shares with the packer, the loader and the
# tests, made from facts.txt into the build tree.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/facts.cmake)
set(LOGIC_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
launcher_facts_header(${LOGIC_GENERATED_DIR}/facts.hpp)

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
