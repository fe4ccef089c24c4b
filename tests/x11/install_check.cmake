# Installs the build tree twice into a scratch folder, once under another
# prefix and once as a packager would (DESTDIR), and checks that every file
# lands where the cache says: the programs in bin/, the hack in XScreenSaver's
# folder as a relative link to bin/kestrane (so it still points there once a
# staged tree is moved into place), kestrane.xml where XScreenSaver's settings
# read it, and the man pages. DESTDIR is always set, so a hack folder given
# as an absolute path can never reach the real system from a test.
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DSOURCE_DIR=<source>
#         -DBIN_DIR=<CMAKE_INSTALL_BINDIR> -DMAN_DIR=<CMAKE_INSTALL_MANDIR> -P install_check.cmake
# (GNUInstallDirs keeps the last two out of the cache when they are left at
# their defaults, so the build passes them.)
foreach(var BUILD_DIR WORK_DIR SOURCE_DIR BIN_DIR MAN_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_check: ${var} is not set")
  endif()
endforeach()

load_cache(${BUILD_DIR} READ_WITH_PREFIX cache_ KESTRANE_HACK_DIR KESTRANE_HACK_CONFIG_DIR CMAKE_INSTALL_PREFIX)
foreach(var KESTRANE_HACK_DIR KESTRANE_HACK_CONFIG_DIR CMAKE_INSTALL_PREFIX)
  if("${cache_${var}}" STREQUAL "")
    message(FATAL_ERROR "install_check: ${var} is not in ${BUILD_DIR}/CMakeCache.txt (is cmake/Install.cmake included?)")
  endif()
endforeach()

# Where `dir` ends up under `destdir` for an install with `prefix`.
function(installed_path out destdir prefix dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${destdir}${dir}" PARENT_SCOPE)
  else()
    set(${out} "${destdir}${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

function(check_install label destdir prefix)
  file(REMOVE_RECURSE "${destdir}")
  set(prefix_args)
  if(NOT prefix STREQUAL "")
    set(prefix_args --prefix "${prefix}")
  else()
    set(prefix "${cache_CMAKE_INSTALL_PREFIX}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${destdir}" ${CMAKE_COMMAND} --install "${BUILD_DIR}" ${prefix_args}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${label}: cmake --install failed (${result}):\n${output}")
  endif()
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${destdir}" "${destdir}/*")

  installed_path(bin_dir "${destdir}" "${prefix}" "${BIN_DIR}")
  installed_path(man_dir "${destdir}" "${prefix}" "${MAN_DIR}")
  installed_path(hack_dir "${destdir}" "${prefix}" "${cache_KESTRANE_HACK_DIR}")
  installed_path(config_dir "${destdir}" "${prefix}" "${cache_KESTRANE_HACK_CONFIG_DIR}")

  foreach(program kestrane kestrane-render)
    set(path "${bin_dir}/${program}")
    if(IS_SYMLINK "${path}" OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
      message(FATAL_ERROR "${label}: no program file at ${path}; installed: ${found}")
    endif()
    execute_process(COMMAND test -x "${path}" RESULT_VARIABLE not_executable)
    if(not_executable)
      message(FATAL_ERROR "${label}: ${path} is not executable")
    endif()
  endforeach()

  set(hack "${hack_dir}/kestrane")
  if(NOT IS_SYMLINK "${hack}")
    message(FATAL_ERROR "${label}: ${hack} is not a symbolic link to the program; installed: ${found}")
  endif()
  file(READ_SYMLINK "${hack}" link_text)
  if(IS_ABSOLUTE "${link_text}")
    message(FATAL_ERROR "${label}: ${hack} points at ${link_text}, an absolute path, which is wrong once the staged tree moves")
  endif()
  file(REAL_PATH "${hack}" hack_real)
  file(REAL_PATH "${bin_dir}/kestrane" program_real)
  if(NOT hack_real STREQUAL program_real)
    message(FATAL_ERROR "${label}: ${hack} -> ${link_text} leads to ${hack_real}, not ${program_real}")
  endif()

  # Installed exactly as written: the XScreenSaver settings, and the man
  # pages as the build wrote them from docs/man/*.in.
  foreach(pair
      "${config_dir}/kestrane.xml=${SOURCE_DIR}/resources/kestrane.xml"
      "${man_dir}/man6/kestrane.6=${BUILD_DIR}/man/kestrane.6"
      "${man_dir}/man1/kestrane-render.1=${BUILD_DIR}/man/kestrane-render.1")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 installed_file)
    list(GET pair 1 source_file)
    if(NOT EXISTS "${installed_file}")
      message(FATAL_ERROR "${label}: no ${installed_file}; installed: ${found}")
    endif()
    file(READ "${installed_file}" installed)
    file(READ "${source_file}" source)
    if(NOT installed STREQUAL source)
      message(FATAL_ERROR "${label}: ${installed_file} differs from ${source_file}")
    endif()
  endforeach()

  # The manifest is what an uninstall removes: the link must be in it.
  file(STRINGS "${BUILD_DIR}/install_manifest.txt" manifest)
  list(TRANSFORM found PREPEND "/")
  list(SORT found)
  list(SORT manifest)
  if(NOT manifest STREQUAL found)
    message(FATAL_ERROR "${label}: install_manifest.txt lists ${manifest}\nbut the install made ${found}")
  endif()
  message(STATUS "${label}: ${found}")
endfunction()

check_install("another prefix" "${WORK_DIR}/relocated" "/opt/kestrane-check")
check_install("packager's DESTDIR" "${WORK_DIR}/staged" "")
file(REMOVE_RECURSE "${WORK_DIR}")
