# The Debian package's own files, added by CPack between the install into its
# staging tree and the making of the .deb (CPACK_PRE_BUILD_SCRIPTS, set in
# cmake/packaging.cmake), as Debian's policy and lintian want them:
#
#   usr/share/man/man1/vorn.1.gz        the manual, compressed with gzip -9n
#   usr/share/doc/vorn/copyright        the licence, in the machine-readable format
#   usr/share/doc/vorn/changelog.gz     CHANGELOG.md as a Debian changelog (Vorn is
#                                       its own upstream: a native package)
#
# and every file and folder of the tree with the usual modes whatever the
# builder's umask (CPack writes them into the .deb as root's).
#
# It sees the CPACK_* variables of CPackConfig.cmake; CPACK_VORN_* are Vorn's
# own: the source tree, gzip, the manual's folder.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${stage}/share/doc/${CPACK_DEBIAN_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")

# ---- Helpers ----------------------------------------------------------------------

# gzip -9n: the smallest file, without the name and time that would make two
# builds of the same text differ.
function(compress_file path)
  execute_process(COMMAND "${CPACK_VORN_GZIP}" -9nf "${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${path} failed")
  endif()
endfunction()

# An ISO date as a changelog's trailer gives it (RFC 5322, midnight UTC);
# the day of the week by Zeller's rule.
function(changelog_date date out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" matched "${date}")
  if(NOT matched)
    message(FATAL_ERROR "CHANGELOG.md: a release's date is no YYYY-MM-DD: ${date}")
  endif()
  set(day_of_month "${CMAKE_MATCH_3}")
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  set(month_year ${year})
  # Zeller counts January and February as months 13 and 14 of the year before.
  if(month LESS 3)
    math(EXPR month "${month} + 12")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR h "(${day} + (13 * (${month} + 1)) / 5 + ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400) % 7")
  set(days Sat Sun Mon Tue Wed Thu Fri)
  list(GET days ${h} day_name)
  set(${out} "${day_name}, ${day_of_month} ${month_name} ${month_year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# An item's words in lines of at most 78 characters: the first after "  * ",
# the others after four blanks.
function(wrap_item text out)
  string(REGEX REPLACE "[ \t\n]+" ";" words "${text}")
  set(result "")
  set(line "  *")
  foreach(word IN LISTS words)
    if(word STREQUAL "")
      continue()
    endif()
    # Measured with each held list character as the one character it is.
    string(REGEX REPLACE "@(SEMICOLON|LEFT|RIGHT)@" "x" measured "${line} ${word}")
    string(LENGTH "${measured}" length)
    if(length GREATER 78 AND NOT line MATCHES "^ *\\*?$")
      string(APPEND result "${line}\n")
      set(line "   ")
    endif()
    string(APPEND line " ${word}")
  endforeach()
  set(${out} "${result}${line}\n" PARENT_SCOPE)
endfunction()

# The lines of a text file as a list. The characters that CMake's lists take
# as their own (";" and the brackets) are held as @SEMICOLON@, @LEFT@ and
# @RIGHT@ until restore_list_characters puts them back.
function(read_lines path out)
  file(READ "${path}" text)
  string(REPLACE ";" "@SEMICOLON@" text "${text}")
  string(REPLACE "[" "@LEFT@" text "${text}")
  string(REPLACE "]" "@RIGHT@" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(restore_list_characters name)
  set(text "${${name}}")
  string(REPLACE "@SEMICOLON@" ";" text "${text}")
  string(REPLACE "@LEFT@" "[" text "${text}")
  string(REPLACE "@RIGHT@" "]" text "${text}")
  set(${name} "${text}" PARENT_SCOPE)
endfunction()

# ---- The manual -----------------------------------------------------------------------

compress_file("${stage}/${CPACK_VORN_MANDIR}/man1/vorn.1")

# ---- copyright --------------------------------------------------------------------------
# From LICENSE: its "Copyright (c) YEARS HOLDER" line, and the text after it,
# each line indented by a blank and an empty line written as " .".
read_lines("${CPACK_VORN_SOURCE_DIR}/LICENSE" license_lines)
set(holder "")
set(text "")
foreach(line IN LISTS license_lines)
  if(holder STREQUAL "")
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
      set(holder "${CMAKE_MATCH_1}")
    endif()
  elseif(line STREQUAL "")
    string(APPEND text " .\n")
  else()
    string(APPEND text " ${line}\n")
  endif()
endforeach()
if(holder STREQUAL "")
  message(FATAL_ERROR "LICENSE has no Copyright (c) line")
endif()
string(REGEX REPLACE "^ \\.\n" "" text "${text}")
restore_list_characters(text)
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: Vorn\n"
  "Upstream-Contact: ${CPACK_DEBIAN_PACKAGE_MAINTAINER}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  "${text}")

# ---- changelog.gz ------------------------------------------------------------------------
# Each "## VERSION - DATE" of CHANGELOG.md is an entry, each "- " item a star,
# its following indented lines joined to it and the whole wrapped anew; the
# Markdown's backquotes stay, as quotes of the program's words.
read_lines("${CPACK_VORN_SOURCE_DIR}/CHANGELOG.md" change_lines)
set(changelog "")
set(version "")
set(item "")
set(trailer "")
macro(end_item)
  if(NOT item STREQUAL "")
    wrap_item("${item}" wrapped)
    string(APPEND changelog "${wrapped}")
    set(item "")
  endif()
endmacro()
macro(end_entry)
  end_item()
  if(NOT version STREQUAL "")
    string(APPEND changelog "\n${trailer}")
  endif()
endmacro()
foreach(line IN LISTS change_lines)
  if(line MATCHES "^## ([^ ]+) - ([0-9-]+)$")
    end_entry()
    set(version "${CMAKE_MATCH_1}")
    changelog_date("${CMAKE_MATCH_2}" date)
    if(NOT changelog STREQUAL "")
      string(APPEND changelog "\n")
    endif()
    string(APPEND changelog "${CPACK_DEBIAN_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n")
    set(trailer " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n")
  elseif(version STREQUAL "")
    # The file's own heading and introduction.
  elseif(line MATCHES "^- (.*)$")
    end_item()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  +(.*)$" AND NOT item STREQUAL "")
    string(APPEND item " ${CMAKE_MATCH_1}")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md: a line that is no item of a release: ${line}")
  endif()
endforeach()
end_entry()
if(NOT changelog MATCHES "^${CPACK_DEBIAN_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "CHANGELOG.md: the newest release is not ${CPACK_PACKAGE_VERSION}")
endif()
restore_list_characters(changelog)
file(WRITE "${doc}/changelog" "${changelog}")
compress_file("${doc}/changelog")

# ---- Modes ------------------------------------------------------------------------------
# Folders 755, programs in bin 755, every other file 644.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" OR entry MATCHES "/bin/[^/]+$")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
