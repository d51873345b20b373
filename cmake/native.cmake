# The native tree: the logic on the build host, its unit tests on the fake
# layer, and the host tools the build runs.

# The build tree test.sh fills (the launcher, the Windows test programs,
# vrel-pack.jar), declared before anything below reads it: read before its
# declaration, an unset name is taken for its own text.
set(LAUNCHER_TEST_TREE "" CACHE PATH "Build tree holding the launcher and Windows test programs")

option(LAUNCHER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(LAUNCHER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# The key block a filled exe's record gives, by the launcher's own code.
add_executable(print_key_block tests/support/print_key_block.cpp tests/support/hex.cpp)
target_include_directories(print_key_block PRIVATE tests/support)
target_link_libraries(print_key_block PRIVATE launcher_logic)

if(EXISTS ${CMAKE_SOURCE_DIR}/tools/icon/CMakeLists.txt)
  add_subdirectory(tools/icon)
endif()

find_package(GTest)
if(GTest_FOUND)
  enable_testing()
  find_package(OpenSSL REQUIRED)
  file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
  add_executable(unit_tests ${UNIT_TEST_SOURCES} tests/support/hex.cpp)
  target_include_directories(unit_tests PRIVATE tests/unit tests/support)
  target_link_libraries(unit_tests PRIVATE launcher_logic GTest::gtest GTest::gtest_main OpenSSL::Crypto)
  include(GoogleTest)
  gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60)

  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/java/CMakeLists.txt)
    add_subdirectory(tests/java)
  endif()
endif()

find_package(benchmark QUIET)
if(benchmark_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt AND NOT LAUNCHER_SANITIZE)
  add_subdirectory(bench)
endif()

# The real exe under Wine; test.sh builds the tree these tests use.
if(GTest_FOUND AND NOT LAUNCHER_TEST_TREE STREQUAL "")
  find_program(PYTHON3 python3 REQUIRED)
  set(LAUNCHER_EXE ${LAUNCHER_TEST_TREE}/dist/launcher.exe)
  set(SAMPLE_KEY_FILE ${CMAKE_SOURCE_DIR}/samples/sample.key)
  foreach(suite test_launch test_archive_check test_stress test_secrets test_relay test_relay_client
          test_end_to_end test_multi_jar_shipment test_option_variables test_debugger)
    add_test(NAME wine.${suite} COMMAND ${PYTHON3} -m unittest -v ${suite}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/wine)
    set_tests_properties(wine.${suite} PROPERTIES
      ENVIRONMENT "LAUNCHER_TEST_TREE=${LAUNCHER_TEST_TREE};WINEPREFIX=${LAUNCHER_TEST_TREE}/wineprefix;WINEDEBUG=-all"
      TIMEOUT 1200)
  endforeach()
  # Variant launchers are built in one shared tree; the stress run measures
  # the shared wineserver, so it runs alone.
  set_tests_properties(wine.test_archive_check wine.test_stress wine.test_end_to_end wine.test_multi_jar_shipment
                       PROPERTIES RESOURCE_LOCK launcher_variants)
  set_tests_properties(wine.test_stress PROPERTIES RUN_SERIAL TRUE)
endif()

if(GTest_FOUND)
  add_subdirectory(tests/image)
  add_subdirectory(tests/tree)
endif()
