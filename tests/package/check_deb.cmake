# Builds the .deb into WORK_DIR, requires lintian to find neither errors nor
# warnings, and runs the unpacked launcher headless for a virtual second.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -G DEB -B ${WORK_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB debs ${WORK_DIR}/mimlow_*.deb)
if(NOT result EQUAL 0 OR NOT debs)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()

execute_process(COMMAND ${LINTIAN} --fail-on error,warning --no-tag-display-limit ${debs}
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
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    ${root}/usr/bin/mimlow --headless --duration 1 --log ${WORK_DIR}/run.log
  RESULT_VARIABLE result ERROR_VARIABLE errors)
file(READ ${WORK_DIR}/run.log log)
if(NOT result EQUAL 0 OR NOT log MATCHES "Application finished")
  message(FATAL_ERROR "the unpacked launcher failed (${result}): ${errors}\n${log}")
endif()
