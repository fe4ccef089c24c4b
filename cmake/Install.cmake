# Install rules of the X11 program: the program goes where XScreenSaver
# looks for its hacks, its settings file where XScreenSaver's settings
# program reads them, so after `cmake --install` it is in the list.
#
# Include from the top-level CMakeLists.txt after the `kestrane` target is
# defined. Provides (cache):
#   KESTRANE_HACK_DIR         the program's folder
#   KESTRANE_HACK_CONFIG_DIR  kestrane.xml's folder
# Both may be relative (to the install prefix, so --prefix and DESTDIR move
# them) or absolute.

# Debian's XScreenSaver runs hacks from /usr/libexec/xscreensaver and reads
# their settings from /usr/share/xscreensaver/config; it knows nothing of
# /usr/local. So a plain `cmake --install build` goes under /usr, unless the
# prefix was chosen when configuring.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()

set(KESTRANE_HACK_DIR libexec/xscreensaver CACHE STRING
  "Where the program is installed: XScreenSaver's hack folder (relative to the prefix, or absolute)")
set(KESTRANE_HACK_CONFIG_DIR share/xscreensaver/config CACHE STRING
  "Where kestrane.xml is installed: XScreenSaver's hack settings folder (relative to the prefix, or absolute)")

install(TARGETS kestrane RUNTIME DESTINATION ${KESTRANE_HACK_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../resources/kestrane.xml DESTINATION ${KESTRANE_HACK_CONFIG_DIR})
