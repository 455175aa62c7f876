# Makes the DOS disk, a 360 KB FAT12 floppy image, and a zip that holds the same files: the
# PROGRAMS, the PICTURES and the GUIDE, each under its name in capitals, which must be a DOS 8.3
# name. The guide is kept with Unix line ends and gets DOS's CR LF here. Run by
# dos_disk/CMakeLists.txt, which names the files, the tools (MFORMAT, MCOPY, ZIP_PROGRAM), a
# WORK folder and the two results (IMAGE, ZIP).
cmake_minimum_required(VERSION 3.20)

set(files_dir ${WORK}/files)
file(REMOVE_RECURSE ${files_dir})
file(MAKE_DIRECTORY ${files_dir})

set(dos_names "")
foreach(source ${PROGRAMS} ${PICTURES} ${GUIDE})
  get_filename_component(name ${source} NAME)
  string(TOUPPER ${name} dos_name)
  # 8.3: a name of one to eight characters, and an extension of at most three after one dot.
  string(REGEX MATCH "^([A-Z0-9_-]+)([.]([A-Z0-9_-]+))?$" fits ${dos_name})
  string(LENGTH "${CMAKE_MATCH_1}" base_length)
  string(LENGTH "${CMAKE_MATCH_3}" extension_length)
  if(NOT fits OR base_length GREATER 8 OR extension_length GREATER 3)
    message(FATAL_ERROR "${source}: ${dos_name} is no DOS 8.3 file name; rename it")
  endif()
  if(dos_name IN_LIST dos_names)
    message(FATAL_ERROR "${source}: a second file named ${dos_name} for the DOS disk")
  endif()
  list(APPEND dos_names ${dos_name})
  if(source STREQUAL GUIDE)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${files_dir}/${dos_name} "${text}")
  else()
    configure_file(${source} ${files_dir}/${dos_name} COPYONLY)
  endif()
endforeach()

set(disk_files "")
foreach(dos_name ${dos_names})
  list(APPEND disk_files ${files_dir}/${dos_name})
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${output}")
  endif()
endfunction()

# Made beside the old files and renamed over them at the end, so that a failed run leaves no
# half-made disk behind under the real names.
set(ENV{MTOOLS_SKIP_CHECK} 1)
set(ENV{LC_ALL} C)
file(REMOVE ${IMAGE}.new ${ZIP}.new)
run(${MFORMAT} -C -f 360 -v RLEDISK -i ${IMAGE}.new ::)
# -m keeps each file's time, so that the disk and the zip show the same times.
run(${MCOPY} -m -i ${IMAGE}.new ${disk_files} ::)
run(${ZIP_PROGRAM} -q -j -X ${ZIP}.new ${disk_files})
file(RENAME ${IMAGE}.new ${IMAGE})
file(RENAME ${ZIP}.new ${ZIP})
