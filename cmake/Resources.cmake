# The resource compiler. resources/kestrane.rc is the single source of every
# resource on both builds, and windres from MinGW-w64's binutils compiles it
# on both: on Windows against MinGW-w64's <windows.h>, elsewhere against the
# Win32 subset's own headers, and the Linux build embeds the compiled .res.
#
# Provides:
#   KESTRANE_WINDRES            the windres program (cache)
#   kestrane_compile_rc(OUTPUT <file.res> RC <file.rc>
#                       [INCLUDE_DIRS <dir>...] [DEPENDS <file>...])
#       compiles an .rc file to a .res file (the 32-bit compiled resource
#       format) when it or any of DEPENDS changes. INCLUDE_DIRS serve both
#       the preprocessor and windres' own search for files such as icons.
#   kestrane_embed_res(<target> <file.res>)
#       an OBJECT library <target> holding the .res between the symbols
#       kestrane_resource_data and kestrane_resource_end, rebuilt whenever
#       the .res changes.

# A Windows build's toolchain names its own resource compiler: the one whose
# preprocessor (the cross gcc) is sure to be installed.
if(WIN32 AND CMAKE_RC_COMPILER AND NOT KESTRANE_WINDRES)
  set(KESTRANE_WINDRES ${CMAKE_RC_COMPILER} CACHE FILEPATH "windres of MinGW-w64's binutils")
endif()
find_program(KESTRANE_WINDRES
  NAMES x86_64-w64-mingw32-windres i686-w64-mingw32-windres
  DOC "windres of MinGW-w64's binutils")
if(NOT KESTRANE_WINDRES)
  message(FATAL_ERROR
    "windres was not found. It compiles resources/kestrane.rc on every build: install Debian's "
    "package binutils-mingw-w64-x86-64 (or binutils-mingw-w64-i686), e.g. "
    "'apt-get install binutils-mingw-w64-x86-64'.")
endif()

set(KESTRANE_EMBED_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../resources/embed.S.in)
set(KESTRANE_WINDRES_FLAGS "")

if(NOT WIN32)
  # windres would preprocess with MinGW-w64's gcc, which is not needed here
  # (the subset's headers are plain C) and may not be installed; the host's
  # cpp does the job. windres passes no flags of its own to a preprocessor
  # named on its command line, so check what it takes to get RC_INVOKED,
  # which keeps the declarations of <windows.h> away from the resource parser.
  find_program(KESTRANE_RC_PREPROCESSOR NAMES cpp DOC "C preprocessor for windres")
  if(NOT KESTRANE_RC_PREPROCESSOR)
    message(FATAL_ERROR "cpp was not found: windres needs it to preprocess resources/kestrane.rc "
                        "(Debian package cpp).")
  endif()
  set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/kestrane_rc_probe)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.rc
    "#ifndef RC_INVOKED\n#error RC_INVOKED is not defined\n#endif\n1 RCDATA\nBEGIN\n  1\nEND\n")
  set(KESTRANE_WINDRES_FLAGS --preprocessor=${KESTRANE_RC_PREPROCESSOR})
  foreach(extra "" "-DRC_INVOKED")
    execute_process(
      COMMAND ${KESTRANE_WINDRES} ${KESTRANE_WINDRES_FLAGS} ${extra} -J rc -O res
              -i ${probe_dir}/probe.rc -o ${probe_dir}/probe.res
      RESULT_VARIABLE probe_result
      OUTPUT_VARIABLE probe_output
      ERROR_VARIABLE probe_output)
    if(probe_result EQUAL 0)
      if(extra)
        list(APPEND KESTRANE_WINDRES_FLAGS ${extra})
      endif()
      break()
    endif()
  endforeach()
  if(NOT probe_result EQUAL 0)
    message(FATAL_ERROR "${KESTRANE_WINDRES} with ${KESTRANE_RC_PREPROCESSOR} cannot compile a resource "
                        "file with RC_INVOKED defined:\n${probe_output}")
  endif()
  unset(probe_dir)
  unset(probe_result)
  unset(probe_output)
endif()

function(kestrane_compile_rc)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;RC" "INCLUDE_DIRS;DEPENDS")
  if(NOT arg_OUTPUT OR NOT arg_RC)
    message(FATAL_ERROR "kestrane_compile_rc needs OUTPUT and RC")
  endif()
  set(include_flags "")
  foreach(dir IN LISTS arg_INCLUDE_DIRS)
    list(APPEND include_flags -I ${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${KESTRANE_WINDRES} ${KESTRANE_WINDRES_FLAGS} ${include_flags}
            -J rc -O res -i ${arg_RC} -o ${arg_OUTPUT}
    DEPENDS ${arg_RC} ${arg_DEPENDS}
    COMMENT "Compiling resources ${arg_RC}"
    VERBATIM)
endfunction()

function(kestrane_embed_res target res)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${target}.S)
  set(KESTRANE_EMBEDDED_RES ${res})
  configure_file(${KESTRANE_EMBED_TEMPLATE} ${asm} @ONLY)
  # .incbin is invisible to the compiler's dependency scan: name the file.
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${res})
  add_library(${target} OBJECT ${asm})
endfunction()
