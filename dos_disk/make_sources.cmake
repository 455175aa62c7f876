# Makes SOURCES.ZIP, the source archive of the FreeDOS package: every file of the source tree
# that git tracks or would track (what .gitignore leaves out, such as the build folders, stays
# out), or, in a tree that is no git checkout, every file but the build folders. Run at every
# build; the archive is made again only when the list of files or a file's time or size has
# changed, so that the package is remade only then. Run by dos_disk/CMakeLists.txt with SOURCE
# (the tree), ZIP_PROGRAM and ARCHIVE.
cmake_minimum_required(VERSION 3.20)

find_program(GIT git)
set(listed 1)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} ls-files --cached --others --exclude-standard
    RESULT_VARIABLE listed OUTPUT_VARIABLE names ERROR_QUIET)
endif()
if(listed EQUAL 0)
  # One name a line (the tree's names are plain, which git leaves unquoted).
  string(REPLACE "\n" ";" names "${names}")
else()
  file(GLOB_RECURSE names RELATIVE ${SOURCE} ${SOURCE}/*)
  list(FILTER names EXCLUDE REGEX "^(build[^/]*|[.]git)/")
endif()

set(files "")
set(stamp "")
foreach(name ${names})
  # A file deleted but still in git's index is not there to archive.
  if(NOT name STREQUAL "" AND NOT IS_DIRECTORY ${SOURCE}/${name} AND EXISTS ${SOURCE}/${name})
    file(TIMESTAMP ${SOURCE}/${name} time "%s")
    file(SIZE ${SOURCE}/${name} size)
    list(APPEND files ${name})
    string(APPEND stamp "${name} ${time} ${size}\n")
  endif()
endforeach()
list(SORT files)

if(EXISTS ${ARCHIVE} AND EXISTS ${ARCHIVE}.stamp)
  file(READ ${ARCHIVE}.stamp old_stamp)
  if(old_stamp STREQUAL stamp)
    return()
  endif()
endif()

list(JOIN files "\n" file_list)
file(WRITE ${ARCHIVE}.list "${file_list}\n")
file(REMOVE ${ARCHIVE}.new)
execute_process(COMMAND ${ZIP_PROGRAM} -9 -q -X ${ARCHIVE}.new -@
  WORKING_DIRECTORY ${SOURCE} INPUT_FILE ${ARCHIVE}.list
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${ZIP_PROGRAM} could not archive the source: ${output}")
endif()
file(RENAME ${ARCHIVE}.new ${ARCHIVE})
file(WRITE ${ARCHIVE}.stamp "${stamp}")
