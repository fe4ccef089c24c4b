# Installs the build tree twice into a scratch folder, once under another
# prefix and once as a packager would (DESTDIR), and checks that the program
# and its XScreenSaver settings file land where the cache says. DESTDIR is
# always set, so a hack folder given as an absolute path can never reach
# the real system from a test.
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DHACK_CONFIG=<kestrane.xml> -P install_check.cmake
foreach(var BUILD_DIR WORK_DIR HACK_CONFIG)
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

  installed_path(hack_dir "${destdir}" "${prefix}" "${cache_KESTRANE_HACK_DIR}")
  installed_path(config_dir "${destdir}" "${prefix}" "${cache_KESTRANE_HACK_CONFIG_DIR}")
  if(NOT EXISTS "${hack_dir}/kestrane" OR IS_DIRECTORY "${hack_dir}/kestrane")
    file(GLOB_RECURSE found RELATIVE "${destdir}" "${destdir}/*")
    message(FATAL_ERROR "${label}: no program at ${hack_dir}/kestrane; installed: ${found}")
  endif()
  execute_process(COMMAND test -x "${hack_dir}/kestrane" RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${label}: ${hack_dir}/kestrane is not executable")
  endif()
  if(NOT EXISTS "${config_dir}/kestrane.xml")
    file(GLOB_RECURSE found RELATIVE "${destdir}" "${destdir}/*")
    message(FATAL_ERROR "${label}: no settings file at ${config_dir}/kestrane.xml; installed: ${found}")
  endif()
  file(READ "${config_dir}/kestrane.xml" installed)
  file(READ "${HACK_CONFIG}" source)
  if(NOT installed STREQUAL source)
    message(FATAL_ERROR "${label}: ${config_dir}/kestrane.xml differs from ${HACK_CONFIG}")
  endif()
  message(STATUS "${label}: ${hack_dir}/kestrane and ${config_dir}/kestrane.xml")
endfunction()

check_install("another prefix" "${WORK_DIR}/relocated" "/opt/kestrane-check")
check_install("packager's DESTDIR" "${WORK_DIR}/staged" "")
file(REMOVE_RECURSE "${WORK_DIR}")
