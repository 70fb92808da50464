# Writes the site's service worker with a cache name taken from the site's
# files, so that a new build is a new cache and an unchanged one is not.
#   cmake -DSITE=dir -DTEMPLATE=service-worker.js -P StampServiceWorker.cmake
set(files index.html page.js audio-worklet.js mimlow.js mimlow.worker.js mimlow.wasm mimlow.data manifest.webmanifest)
set(all "")
foreach(f IN LISTS files)
  file(SHA256 ${SITE}/${f} sum)
  string(APPEND all ${sum})
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 MIMLOW_SITE_VERSION)
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
