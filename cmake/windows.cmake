# The Windows tree: the launcher's template, built once per source tree with
# an empty settings record that the packer fills for each shipment, and the
# small Windows programs the tests run under Wine.

set(LAUNCHER_ICON_DIR "" CACHE PATH "Folder holding icon.dib and icon_group.bin")

# Small code: the launcher's running time is the digests', and those keep
# their speed (exec/digest.cmake), as their options come after these.
target_compile_options(launcher_logic PRIVATE -Os)

add_executable(launcher_template WIN32 exec/main_windows.cpp exec/os_windows.cpp exec/runtime_windows.cpp
               exec/settings/template.cpp)
target_compile_options(launcher_template PRIVATE -Os)
target_link_libraries(launcher_template PRIVATE launcher_logic)
target_link_options(launcher_template PRIVATE -static)
if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/image.cmake AND NOT LAUNCHER_ICON_DIR STREQUAL "")
  include(cmake/image.cmake)
  launcher_image(launcher_template ${LAUNCHER_ICON_DIR})
else()
  target_link_options(launcher_template PRIVATE -mwindows -s)
endif()

# Stand-ins and helpers for the tests under Wine.
add_executable(fake_java tests/wine/fake_java.cpp)
target_link_options(fake_java PRIVATE -static -municode)
add_executable(hold_file tests/wine/hold_file.cpp)
target_link_options(hold_file PRIVATE -static -municode)
add_executable(big_key_launcher tests/wine/big_key_launcher.cpp tests/support/hex.cpp exec/os_windows.cpp
               exec/runtime_windows.cpp)
target_include_directories(big_key_launcher PRIVATE tests/support)
target_link_libraries(big_key_launcher PRIVATE launcher_logic)
target_link_options(big_key_launcher PRIVATE -static -mwindows)
add_executable(platform_probe tests/wine/platform_probe.cpp)
target_link_options(platform_probe PRIVATE -static -municode)
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/wine/digest_selftest.cmake)
  include(tests/wine/digest_selftest.cmake)
endif()
include(relay/relay.cmake)
