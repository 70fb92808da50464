# An empty resource folder, and one where every file holds text, not media.
file(REMOVE_RECURSE ${WORK_DIR}/empty ${WORK_DIR}/corrupt)
file(MAKE_DIRECTORY ${WORK_DIR}/empty ${WORK_DIR}/corrupt/Video)
file(WRITE ${WORK_DIR}/corrupt/static.jpg "not a picture")
foreach(name talking horn neck vumya whistle legs)
  file(WRITE ${WORK_DIR}/corrupt/Video/${name}.avi.3GP "not a clip")
endforeach()
