# Every test_*.py in the calling folder as one CTest test named PREFIX_test_NAME, run with
# python3's unittest in that folder, with the given environment (a list of NAME=VALUE).
find_program(PYTHON3 python3 REQUIRED)

function(add_python_suites prefix timeout)
  file(GLOB suite_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.py)
  foreach(suite_file ${suite_files})
    get_filename_component(suite ${suite_file} NAME_WE)
    add_test(NAME ${prefix}_${suite}
      COMMAND ${PYTHON3} -m unittest -v ${suite}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${prefix}_${suite} PROPERTIES
      ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;${ARGN}"
      TIMEOUT ${timeout})
  endforeach()
endfunction()
