# MD5 and SHA-1, for the launcher and every tool or test that needs them.
# The per-file flags below hold only for targets made in the directory that
# includes this file.
set(DIGEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/md5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sha1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sha1_shani.cpp)

# Only the SHA-extensions block function may use those instructions: the rest
# of the program has to run on processors without them, and sha1.cpp checks
# with cpuid before calling it.
#
# GCC's second scheduling pass hoists message-schedule instructions ahead of
# the round instructions; they then compete for the same unit and the rounds,
# which are the critical path, lose about 3% to it. Source order is better.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^([xX]86_64|AMD64|amd64|i[3-6]86|x86)$")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sha1_shani.cpp PROPERTIES COMPILE_OPTIONS
    "-msse4.1;-msha;$<$<CXX_COMPILER_ID:GNU>:-fno-schedule-insns2>")
endif()

# A build that optimises for size elsewhere (the Windows one) still wants the
# digests fast: they are the launcher's whole running time.
if(WIN32)
  set_property(SOURCE ${DIGEST_SOURCES} APPEND PROPERTY COMPILE_OPTIONS -O3)
endif()
