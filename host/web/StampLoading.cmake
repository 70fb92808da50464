# Writes the page's loading parts with what the build holds: the program's
# size, for the loading bar, and the clips that clips.pack holds one after
# the other, which the page fetches after the first frame.
#   cmake -DSITE=dir -DSOURCE=web/site -DCLIPS=res/Video -P StampLoading.cmake
file(SIZE ${SITE}/mimlow.wasm MIMLOW_PROGRAM_BYTES)
# In the order of the pack, which is put together from the same list.
file(GLOB clips LIST_DIRECTORIES false ${CLIPS}/*)
set(entries "")
foreach(clip IN LISTS clips)
  get_filename_component(name ${clip} NAME)
  file(SIZE ${clip} size)
  list(APPEND entries "['res/Video/${name}', ${size}]")
endforeach()
list(JOIN entries ", " MIMLOW_CLIPS)
set(MIMLOW_CLIPS "[${MIMLOW_CLIPS}]")
foreach(name progress.js clips.js)
  configure_file(${SOURCE}/${name} ${SITE}/${name} @ONLY)
endforeach()
