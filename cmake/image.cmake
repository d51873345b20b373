# The launcher exe's image: resources and PE header fields. Windows (mingw)
# tree only. Usage: launcher_image(<target> <icon_dir>), where icon_dir holds
# icon.dib and icon_group.bin from the host tool make_icon (tools/icon).
include_guard(GLOBAL)

find_program(LAUNCHER_PYTHON3 python3 REQUIRED)
if(NOT CMAKE_RC_COMPILER)
  find_program(CMAKE_RC_COMPILER i686-w64-mingw32-windres REQUIRED)
endif()

# The PE header stamp. ld takes it from SOURCE_DATE_EPOCH; without one it
# would write the wall clock and no two builds would match. Taken here, at
# configure time, so the link does not depend on the build's environment.
# -DSOURCE_DATE_EPOCH= first; then the environment's SOURCE_DATE_EPOCH,
# which tools/source_date_epoch.sh passes on; then what an earlier configure
# found (a re-run triggered by the build may lack the environment build.sh
# gave the first one); then tools/source_date_epoch.sh, which falls back to
# the last commit's time and then to a fixed day.
if(DEFINED SOURCE_DATE_EPOCH)
  set(_image_epoch "${SOURCE_DATE_EPOCH}")
elseif(LAUNCHER_SOURCE_DATE_EPOCH AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_image_epoch "${LAUNCHER_SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tools/source_date_epoch.sh
    OUTPUT_VARIABLE _image_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT _image_epoch MATCHES "^[1-9][0-9]*$" OR _image_epoch GREATER 4294967295)
  message(FATAL_ERROR "launcher image: no usable SOURCE_DATE_EPOCH ('${_image_epoch}'); "
    "set it in the environment or with -DSOURCE_DATE_EPOCH=<seconds>, or build from a commit")
endif()
set(LAUNCHER_SOURCE_DATE_EPOCH ${_image_epoch} CACHE INTERNAL "PE header time stamp")

function(launcher_image target icon_dir)
  set(resources ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../exec/resources)
  cmake_path(NORMAL_PATH resources)
  set(res_obj ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.o)
  add_custom_command(
    OUTPUT ${res_obj}
    COMMAND ${CMAKE_RC_COMPILER} --target=pe-i386 --input-format=rc --output-format=coff
            --include-dir=${resources} --include-dir=${icon_dir}
            -i ${resources}/launcher.rc -o ${res_obj}
    DEPENDS ${resources}/launcher.rc ${resources}/launcher.manifest
            ${icon_dir}/icon.dib ${icon_dir}/icon_group.bin
    COMMENT "Compiling the launcher's resources"
    VERBATIM)
  set_source_files_properties(${res_obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${res_obj})

  target_link_options(${target} PRIVATE
    -mwindows -static -s
    # Windows 7 and later: older loaders refuse the image.
    LINKER:--major-os-version,6,--minor-os-version,1
    LINKER:--major-subsystem-version,6,--minor-subsystem-version,1
    # DllCharacteristics 0x8140. A dynamic base needs a .reloc section to
    # rebase by; ld 2.36 and later add one by default, this says so anyway.
    LINKER:--dynamicbase,--nxcompat,--tsaware,--enable-reloc-section
    LINKER:--disable-large-address-aware
    # Reserve and commit as one argument each; LINKER: would split the comma.
    "SHELL:-Xlinker --stack=1048576,4096"
    "SHELL:-Xlinker --heap=1048576,4096"
    LINKER:--build-id=none,--insert-timestamp)

  # CMake writes its own image version (from VERSION, else 0.0) after the
  # link options, and VERSION would also make a versioned file plus symlink
  # on a Linux host. Link items come after it, and ld keeps the last value.
  target_link_libraries(${target} PRIVATE -Wl,--major-image-version,1,--minor-image-version,0)

  set(env ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${LAUNCHER_SOURCE_DATE_EPOCH})
  set_target_properties(${target} PROPERTIES C_LINKER_LAUNCHER "${env}" CXX_LINKER_LAUNCHER "${env}")

  # ld flags every stripped image with three obsolete COFF "stripped" bits;
  # pe_finish.py clears them (Characteristics 0x0102) and redoes the checksum.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${LAUNCHER_PYTHON3} ${resources}/pe_finish.py $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
