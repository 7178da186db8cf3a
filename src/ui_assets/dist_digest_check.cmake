# ctest script: the embedded table is generated again only when the content of
# dist/ changed, not whenever the UI build rewrote its files.
# cmake -DSCRIPT=<dist_digest.cmake> -DWORK=<scratch> -DBUILD=<build dir> -DTABLE=<table>
#       -DDIGEST=<stamp> -DNINJA=<ninja> -DGENERATOR=<generator> -P dist_digest_check.cmake
file(REMOVE_RECURSE ${WORK})
set(stamp ${WORK}/dist.sha256)
function(digest)
  execute_process(COMMAND ${CMAKE_COMMAND} -DDIST=${WORK}/dist -DSTAMP=${stamp} -P ${SCRIPT} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the digest step failed: ${rc}")
  endif()
endfunction()

file(WRITE ${WORK}/dist/index.html "<!doctype html>")
file(WRITE ${WORK}/dist/assets/a.js "1")
digest()
file(READ ${stamp} first)
file(TIMESTAMP ${stamp} first_time "%s")

# The same content written again, as a UI build does: the stamp stays untouched.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.2)
file(WRITE ${WORK}/dist/index.html "<!doctype html>")
file(WRITE ${WORK}/dist/assets/a.js "1")
digest()
file(TIMESTAMP ${stamp} again_time "%s")
if(NOT again_time STREQUAL first_time)
  message(FATAL_ERROR "an unchanged dist/ rewrote the stamp (${first_time} -> ${again_time})")
endif()

# A changed file, and a file moved under another name, each write a new stamp.
foreach(change "changed content" "renamed file")
  if(change STREQUAL "changed content")
    file(WRITE ${WORK}/dist/assets/a.js "2")
  else()
    file(RENAME ${WORK}/dist/assets/a.js ${WORK}/dist/assets/b.js)
  endif()
  digest()
  file(READ ${stamp} now)
  if(now STREQUAL first)
    message(FATAL_ERROR "${change}: the stamp did not change")
  endif()
  set(first "${now}")
endforeach()
file(REMOVE_RECURSE ${WORK})

# The build wiring: the table's step reads the stamp, never dist/'s files.
if(GENERATOR STREQUAL "Ninja")
  file(RELATIVE_PATH table_target ${BUILD} ${TABLE})
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t query ${table_target} OUTPUT_VARIABLE query RESULT_VARIABLE rc)
  string(REGEX REPLACE "\n  outputs:.*" "" inputs "${query}")
  if(NOT rc EQUAL 0 OR NOT inputs MATCHES "dist\\.sha256" OR inputs MATCHES "/dist/")
    message(FATAL_ERROR "the table's build step does not follow the digest alone:\n${query}")
  endif()
endif()
