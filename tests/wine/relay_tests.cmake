# The relay and the whole chain through it under Wine. The end-to-end suite
# builds launchers in the shared variants tree, hence the lock.
foreach(suite test_relay test_end_to_end)
  add_test(NAME wine.${suite} COMMAND ${PYTHON3} -m unittest -v ${suite}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/wine)
  set_tests_properties(wine.${suite} PROPERTIES
    ENVIRONMENT "LAUNCHER_TEST_TREE=${LAUNCHER_TEST_TREE};WINEPREFIX=${LAUNCHER_TEST_TREE}/wineprefix;WINEDEBUG=-all"
    TIMEOUT 1200)
endforeach()
set_tests_properties(wine.test_end_to_end PROPERTIES RESOURCE_LOCK launcher_variants)
