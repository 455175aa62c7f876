# The release that this tree is: its version, its date and who maintains it, read from the top
# entry of the Debian package's changelog (cmake/debian/changelog), so that they are written down
# once. The Debian package, the FreeDOS package's LSM, the manual pages' dates (man/) and the
# licence's notices take them from here.
#   RELEASE_VERSION      0.1.0
#   RELEASE_DATE         2026-12-25
#   RELEASE_MAINTAINER   Name <address>
#   RELEASE_COPYRIGHT    2026 Holder: the year and the holder from LICENSE's copyright line
#   RELEASE_AUTHOR       Holder
set(release_changelog ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${release_changelog} ${CMAKE_SOURCE_DIR}/LICENSE)
file(STRINGS ${release_changelog} release_lines)
list(GET release_lines 0 release_title)
if(NOT release_title MATCHES "^[a-z0-9.+-]+ \\(([0-9][0-9A-Za-z.+~]*)\\) ")
  message(FATAL_ERROR "${release_changelog}: the first line gives no version: ${release_title}")
endif()
set(RELEASE_VERSION ${CMAKE_MATCH_1})
foreach(line ${release_lines})
  if(line MATCHES "^ -- (.+ <[^>]+>)  [A-Z][a-z][a-z], ([0-9]?[0-9]) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ([0-9][0-9][0-9][0-9]) ")
    set(RELEASE_MAINTAINER ${CMAKE_MATCH_1})
    set(day ${CMAKE_MATCH_2})
    set(year ${CMAKE_MATCH_4})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_3} month)
    math(EXPR month "${month} + 1")
    string(LENGTH ${day} day_digits)
    if(day_digits EQUAL 1)
      set(day 0${day})
    endif()
    if(month LESS 10)
      set(month 0${month})
    endif()
    set(RELEASE_DATE ${year}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT RELEASE_DATE)
  message(FATAL_ERROR "${release_changelog}: the first entry ends with no ' -- Name <address>  date' line")
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright ")
if(NOT copyright_line MATCHES "^Copyright \\(c\\) (([0-9, -]+) (.+))$")
  message(FATAL_ERROR "LICENSE: no line 'Copyright (c) YEAR HOLDER'")
endif()
set(RELEASE_COPYRIGHT ${CMAKE_MATCH_1})
set(RELEASE_AUTHOR ${CMAKE_MATCH_3})
