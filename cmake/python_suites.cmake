# Every test_*.py in the calling folder as one CTest test named PREFIX_test_NAME, run in that
# folder by tests/run_python_suite.py, as python3's unittest runs it, with the given environment
# (a list of NAME=VALUE). A suite whose every test skipped reports the skip (status 77): CTest
# shows it as skipped, not passed.
find_program(PYTHON3 python3 REQUIRED)

function(add_python_suites prefix timeout)
  file(GLOB suite_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.py)
  foreach(suite_file ${suite_files})
    get_filename_component(suite ${suite_file} NAME_WE)
    add_test(NAME ${prefix}_${suite}
      COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/run_python_suite.py ${suite}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${prefix}_${suite} PROPERTIES
      ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;${ARGN}"
      SKIP_RETURN_CODE 77
      TIMEOUT ${timeout})
  endforeach()
endfunction()
