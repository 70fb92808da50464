# Run by CPack after it has made the packages. The debug-symbol package it
# makes lists its files in md5sums under their paths in the build tree, and
# has no copyright or changelog; this rewrites md5sums from the files
# themselves and, as Debian's own debug packages do, points its doc folder
# at the main package's, which it depends on at the same version.
cmake_minimum_required(VERSION 3.25)
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(root ${package}.tree)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${package} ${root} RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${package}: ${error}")
  endif()

  # Symbols are data: nothing in the package is run.
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(file IN LISTS files)
    file(CHMOD ${root}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${root}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${root}/DEBIAN/md5sums "${sums}")

  file(MAKE_DIRECTORY ${root}/usr/share/doc)
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${root}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
  # The link is allowed because both packages come from one source.
  file(READ ${root}/DEBIAN/control control)
  if(NOT control MATCHES "(^|\n)Source:")
    string(REGEX REPLACE "(^|\n)(Package: [^\n]*\n)" "\\1\\2Source: ${CPACK_PACKAGE_NAME}\n" control "${control}")
    file(WRITE ${root}/DEBIAN/control "${control}")
  endif()

  execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build ${root} ${package}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  file(REMOVE_RECURSE ${root})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot pack ${package} again: ${error}")
  endif()
endforeach()
