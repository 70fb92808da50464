# Builds the .deb and its debug symbols into WORK_DIR, requires lintian to
# find neither errors nor warnings in either, checks that the debugger finds
# every program's symbols, and runs the unpacked launcher headless for a
# virtual second.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -G DEB -B ${WORK_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB debs ${WORK_DIR}/mimlow_*.deb)
file(GLOB dbgsym ${WORK_DIR}/mimlow-dbgsym_*.ddeb)
if(NOT result EQUAL 0 OR NOT debs OR NOT dbgsym)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()

execute_process(COMMAND ${LINTIAN} --fail-on error,warning --tag-display-limit 0 ${debs} ${dbgsym}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian finds fault with ${debs}:\n${output}${errors}")
endif()

set(root ${WORK_DIR}/unpacked)
execute_process(COMMAND dpkg-deb -x ${debs} ${root} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed (${result})")
endif()
# A development link is an unversioned name linking to a versioned library;
# the application and the desktop backend are loaded by file name and are
# no links.
file(GLOB_RECURSE candidates LIST_DIRECTORIES false ${root}/usr/lib/*.so)
set(public_links)
foreach(file IN LISTS candidates)
  if(IS_SYMLINK ${file})
    list(APPEND public_links ${file})
  endif()
endforeach()
if(public_links)
  message(FATAL_ERROR "the package holds development links: ${public_links}")
endif()
if(NOT EXISTS ${root}/usr/${PRIVATE_LIBDIR}/libosp.so.0)
  message(FATAL_ERROR "libosp is not in usr/${PRIVATE_LIBDIR}")
endif()
# The debugger looks a stripped file's symbols up by its build id.
set(symbols ${WORK_DIR}/symbols)
execute_process(COMMAND dpkg-deb -x ${dbgsym} ${symbols} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x ${dbgsym} failed (${result})")
endif()
find_program(READELF readelf REQUIRED)
file(GLOB_RECURSE elves LIST_DIRECTORIES false ${root}/usr/bin/* ${root}/usr/lib/*.so*)
foreach(file IN LISTS elves)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  execute_process(COMMAND ${READELF} --notes ${file} OUTPUT_VARIABLE notes)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${file} has no build id")
  endif()
  set(debug ${symbols}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  execute_process(COMMAND ${READELF} --section-headers ${debug} OUTPUT_VARIABLE sections RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT sections MATCHES "\\.debug_info")
    message(FATAL_ERROR "no symbols for ${file} in ${dbgsym}")
  endif()
endforeach()
file(READ_ELF ${root}/usr/bin/mimlow RUNPATH runpath)
if(NOT runpath STREQUAL "$ORIGIN/../${PRIVATE_LIBDIR}")
  message(FATAL_ERROR "the launcher's run path is ${runpath}, not $ORIGIN/../${PRIVATE_LIBDIR}")
endif()
if(APPSTREAMCLI)
  # The metainfo, the desktop entry and the icons, as software centres find them.
  execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --pedantic ${root}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR output MATCHES "(^|\n)[EWIP]: ")
    message(FATAL_ERROR "appstreamcli validate-tree finds fault (${result}):\n${output}")
  endif()
endif()
# The packaged files are stripped, so a sanitizer build's leak suppressions,
# which name the application's functions, find nothing to match here; the
# build tree's runs of the same launcher are checked for leaks.
set(sanitizer_options)
if(DEFINED ENV{ASAN_OPTIONS})
  set(sanitizer_options "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:detect_leaks=0")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${sanitizer_options}
    ${root}/usr/bin/mimlow --headless --duration 1 --log ${WORK_DIR}/run.log
  RESULT_VARIABLE result ERROR_VARIABLE errors)
file(READ ${WORK_DIR}/run.log log)
if(NOT result EQUAL 0 OR NOT log MATCHES "Application finished")
  message(FATAL_ERROR "the unpacked launcher failed (${result}): ${errors}\n${log}")
endif()
