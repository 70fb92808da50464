# Writes the page's loading parts with what the build holds: the program's
# size, for the loading bar, and the clips the page fetches after the first
# frame, as paths in the site.
#   cmake -DSITE=dir -DSOURCE=web/site -P StampLoading.cmake
file(SIZE ${SITE}/mimlow.wasm MIMLOW_PROGRAM_BYTES)
file(GLOB clips LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/res/Video/*)
list(FILTER clips EXCLUDE REGEX "\\.(br|gz)$")
list(SORT clips)
list(TRANSFORM clips REPLACE "(.+)" "'\\1'")
list(JOIN clips ", " MIMLOW_CLIPS)
set(MIMLOW_CLIPS "[${MIMLOW_CLIPS}]")
foreach(name progress.js clips.js)
  configure_file(${SOURCE}/${name} ${SITE}/${name} @ONLY)
endforeach()
