# Build step: writes the SHA-256 of every file below dist/ with its path to
# STAMP, but only when that list changed. The UI build rewrites dist/ every
# time; the embedded table depends on STAMP (and the step is restat), so the
# table is generated and the program relinked only when dist/'s content moved.
# cmake -DDIST=<dist> -DSTAMP=<file> -P dist_digest.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${DIST} ${DIST}/*)
list(SORT files)
set(digest "")
foreach(f IN LISTS files)
  file(SHA256 ${DIST}/${f} sum)
  string(APPEND digest "${sum}  ${f}\n")
endforeach()
set(before "")
if(EXISTS ${STAMP})
  file(READ ${STAMP} before)
endif()
if(NOT EXISTS ${STAMP} OR NOT digest STREQUAL before)
  file(WRITE ${STAMP} "${digest}")
endif()
