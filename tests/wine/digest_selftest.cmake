# The digest self-test for 32-bit Windows: include from the Windows tree of
# the top-level list file (the digest sources' per-file flags live in that
# directory). Run it under Wine; it prints "ok" and exits 0 when all is well.
add_executable(digest_selftest
  ${CMAKE_CURRENT_LIST_DIR}/digest_selftest.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/hex.cpp
  ${DIGEST_SOURCES})
target_include_directories(digest_selftest PRIVATE ${PROJECT_SOURCE_DIR}/exec ${PROJECT_SOURCE_DIR}/tests/support)
# No MinGW runtime DLLs to carry around next to it.
target_link_options(digest_selftest PRIVATE -static)
