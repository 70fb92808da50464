# Writes the site's service worker with the build's manifest: every file of
# the site (its compressed copies and the service worker aside) with its
# SHA-256, and a version taken from them, so that a new build is a new cache
# and an unchanged one is not.
#   cmake -DSITE=dir -DTEMPLATE=service-worker.js -P StampServiceWorker.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(FILTER files EXCLUDE REGEX "^service-worker\\.js$|\\.(br|gz)$")
list(SORT files)
set(all "")
set(entries "")
foreach(f IN LISTS files)
  file(SHA256 ${SITE}/${f} sum)
  string(APPEND all "${f} ${sum}\n")
  list(APPEND entries "  \"${f}\": \"${sum}\"")
endforeach()
list(JOIN entries ",\n" entries)
set(MIMLOW_SITE_FILES "{\n${entries},\n}")
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 MIMLOW_SITE_VERSION)
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
