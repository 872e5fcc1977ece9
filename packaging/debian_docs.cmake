# The two files Debian wants in /usr/share/doc/qtr5, written at configure
# time from what the project already says: the copyright file (machine-
# readable) from LICENSE, and the changelog from the releases in the
# AppStream metadata, newest first.
# Sets QTR5_COPYRIGHT_FILE and QTR5_CHANGELOG_FILE (gzipped).

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/${QTR5_APP_ID}.metainfo.xml)

# copyright: the holder and year from LICENSE's notice, the text after it as
# the licence, each line indented and empty lines as " ." (Debian calls the
# MIT licence Expat).
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([0-9]+) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE does not start with 'MIT License' and a copyright line")
endif()
set(year ${CMAKE_MATCH_1})
set(holder ${CMAKE_MATCH_2})
string(STRIP "${CMAKE_MATCH_3}" terms)
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
set(QTR5_COPYRIGHT_FILE ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright)
file(CONFIGURE OUTPUT ${QTR5_COPYRIGHT_FILE} CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: qtr5
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${year} ${holder}
License: Expat
 ${terms}
" @ONLY)

# "Sat, 12 Dec 2026 00:00:00 +0000" for a YYYY-MM-DD date: the weekday from
# the count of days since 1970-01-01, a Thursday.
function(rfc2822_date date out)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "release date '${date}' is not YYYY-MM-DD")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  # Years start in March, so that February's length comes last.
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR mp "${m} + 9")
  else()
    math(EXPR mp "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} wd)
  math(EXPR month_index "${m} - 1")
  list(GET months ${month_index} month)
  set(${out} "${wd}, ${CMAKE_MATCH_3} ${month} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${QTR5_APP_ID}.metainfo.xml metainfo)
string(REGEX MATCHALL "<release version=\"[^\"]+\" date=\"[^\"]+\"" releases "${metainfo}")
if(NOT releases)
  message(FATAL_ERROR "no <release version=... date=...> in the metainfo")
endif()
set(changelog "")
foreach(release ${releases})
  string(REGEX MATCH "version=\"([^\"]+)\" date=\"([^\"]+)\"" _ "${release}")
  set(version ${CMAKE_MATCH_1})
  rfc2822_date(${CMAKE_MATCH_2} when)
  string(APPEND changelog "qtr5 (${version}) unstable; urgency=medium\n\n"
                          "  * Release ${version}.\n\n"
                          " -- ${CPACK_PACKAGE_CONTACT}  ${when}\n\n")
endforeach()
string(STRIP "${changelog}" changelog)
set(changelog_text ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog)
file(CONFIGURE OUTPUT ${changelog_text} CONTENT "${changelog}\n" @ONLY)
# Gzipped without a name or time inside, so the package is the same each build.
set(QTR5_CHANGELOG_FILE ${changelog_text}.gz)
execute_process(COMMAND ${GZIP} -9 -n -c ${changelog_text} OUTPUT_FILE ${QTR5_CHANGELOG_FILE}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GZIP} ${changelog_text} failed (${status})")
endif()
