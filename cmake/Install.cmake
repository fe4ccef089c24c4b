# Install rules of the Linux programs, for `cmake --install` and for the
# Debian package alike:
#
#   bin/kestrane, bin/kestrane-render      the programs
#   <hack dir>/kestrane                    a relative symbolic link to
#                                          bin/kestrane, for XScreenSaver
#   <hack config dir>/kestrane.xml         the hack's settings description
#   share/man/man6/kestrane.6, share/man/man1/kestrane-render.1 (from docs/man/*.in)
#
# Include from the top-level CMakeLists.txt after the programs' targets are
# defined (kestrane only exists in an X11 build). Provides (cache):
#   KESTRANE_HACK_DIR         the hack's folder
#   KESTRANE_HACK_CONFIG_DIR  kestrane.xml's folder
# Both may be relative (to the install prefix, so --prefix and DESTDIR move
# them) or absolute.

# Debian's XScreenSaver runs hacks from /usr/libexec/xscreensaver and reads
# their settings from /usr/share/xscreensaver/config; it knows nothing of
# /usr/local. So a plain `cmake --install build` goes under /usr, unless the
# prefix was chosen when configuring. GNUInstallDirs comes after, so that it
# sees the prefix that is used.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

set(KESTRANE_HACK_DIR libexec/xscreensaver CACHE STRING
  "Where the hack is installed: XScreenSaver's hack folder (relative to the prefix, or absolute)")
set(KESTRANE_HACK_CONFIG_DIR share/xscreensaver/config CACHE STRING
  "Where kestrane.xml is installed: XScreenSaver's hack settings folder (relative to the prefix, or absolute)")

set(kestrane_source_root ${CMAKE_CURRENT_LIST_DIR}/..)

# The man pages name the program's version: written from docs/man/*.in.
foreach(page kestrane.6 kestrane-render.1)
  configure_file(${kestrane_source_root}/docs/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
endforeach()

install(TARGETS kestrane-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/man/kestrane-render.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TARGET kestrane)
  install(TARGETS kestrane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/man/kestrane.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${kestrane_source_root}/resources/kestrane.xml DESTINATION ${KESTRANE_HACK_CONFIG_DIR})

  # The hack is a link rather than a second copy: one program on the
  # system, whichever way it is started. The link is relative so that it
  # still points at the program after a DESTDIR install is moved into
  # place. The prefix may change at install time (--prefix), so the link's
  # text is worked out then.
  string(CONFIGURE [[
    set(kestrane_bin_dir "@CMAKE_INSTALL_BINDIR@")
    set(kestrane_hack_dir "@KESTRANE_HACK_DIR@")
    foreach(dir kestrane_bin_dir kestrane_hack_dir)
      if(NOT IS_ABSOLUTE "${${dir}}")
        set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
      endif()
      cmake_path(NORMAL_PATH ${dir})
      string(REGEX REPLACE "(.)/$" "\\1" ${dir} "${${dir}}")
    endforeach()
    if(NOT kestrane_hack_dir STREQUAL kestrane_bin_dir)
      file(RELATIVE_PATH kestrane_link_target "${kestrane_hack_dir}" "${kestrane_bin_dir}/kestrane")
      set(kestrane_link "$ENV{DESTDIR}${kestrane_hack_dir}/kestrane")
      message(STATUS "Installing: ${kestrane_link} -> ${kestrane_link_target}")
      file(MAKE_DIRECTORY "$ENV{DESTDIR}${kestrane_hack_dir}")
      file(REMOVE "${kestrane_link}")
      file(CREATE_LINK "${kestrane_link_target}" "${kestrane_link}" SYMBOLIC)
      # The manifest names files as installed, without DESTDIR, as
      # CMake does for the rest.
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${kestrane_hack_dir}/kestrane")
    endif()
  ]] kestrane_link_code @ONLY)
  install(CODE "${kestrane_link_code}")
endif()
