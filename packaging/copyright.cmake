# The package's copyright file in Debian's machine-readable format, built from the licence files
# of the source tree, so that it always carries their texts word for word:
#   LICENSE                    the project's own (Expat, that is MIT)
#   data/whatwg/LICENSE        the WHATWG Encoding Standard's index files, when the tree holds
#                              them: CC BY 4.0 for the data, BSD 3-Clause for the source code
#                              generated from them; its sections are separated by "- - - -".

# A licence text as the body of a Debian field: each line indented by one blank, blanks at the
# line ends dropped, each empty line written as " .".
function(xel_debian_field_text text result)
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  while(text MATCHES "\n\n")
    string(REPLACE "\n\n" "\n.\n" text "${text}")
  endwhile()
  string(REPLACE "\n" "\n " text " ${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# What follows the first line that starts with "Copyright" (the Copyright field holds it).
# (A REGEX REPLACE anchored with "^" would strip every line: it anchors again after each match.)
function(xel_after_copyright_line text result)
  string(REGEX MATCH "^(|.*\n)Copyright[^\n]*\n" head "${text}")
  string(LENGTH "${head}" skip)
  string(SUBSTRING "${text}" ${skip} -1 text)
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${CMAKE_SOURCE_DIR}/LICENSE XEL_LICENSE)
xel_after_copyright_line("${XEL_LICENSE}" XEL_LICENSE)
xel_debian_field_text("${XEL_LICENSE}" XEL_EXPAT_TEXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)

set(XEL_THIRD_PARTY_FILES "")
set(XEL_THIRD_PARTY_LICENCES "")
set(XEL_WHATWG_LICENSE ${CMAKE_SOURCE_DIR}/data/whatwg/LICENSE)
if(EXISTS ${XEL_WHATWG_LICENSE})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${XEL_WHATWG_LICENSE})
  file(READ ${XEL_WHATWG_LICENSE} XEL_WHATWG_TEXT)
  string(ASCII 1 XEL_SECTION)  # marks where a section begins
  string(REPLACE "\n- - - -\n" "${XEL_SECTION}" XEL_WHATWG_TEXT "${XEL_WHATWG_TEXT}")
  string(REGEX MATCH "^[^${XEL_SECTION}]*" XEL_WHATWG_NOTICE "${XEL_WHATWG_TEXT}")
  string(REGEX MATCH "${XEL_SECTION}[^${XEL_SECTION}]*Creative Commons Attribution 4.0 International Public License[^${XEL_SECTION}]*"
         XEL_CC_BY_TEXT "${XEL_WHATWG_TEXT}")
  string(REGEX MATCH "${XEL_SECTION}[^${XEL_SECTION}]*BSD 3-Clause License[^${XEL_SECTION}]*" XEL_BSD_TEXT "${XEL_WHATWG_TEXT}")
  if(NOT XEL_CC_BY_TEXT OR NOT XEL_BSD_TEXT)
    message(FATAL_ERROR "${XEL_WHATWG_LICENSE}: no CC BY 4.0 or no BSD 3-Clause section")
  endif()
  string(REPLACE "${XEL_SECTION}" "" XEL_CC_BY_TEXT "${XEL_CC_BY_TEXT}")
  string(REPLACE "${XEL_SECTION}" "" XEL_BSD_TEXT "${XEL_BSD_TEXT}")
  xel_after_copyright_line("${XEL_WHATWG_NOTICE}" XEL_WHATWG_NOTICE)
  xel_debian_field_text("${XEL_WHATWG_NOTICE}" XEL_WHATWG_NOTICE)
  xel_debian_field_text("${XEL_CC_BY_TEXT}" XEL_CC_BY_TEXT)
  xel_debian_field_text("${XEL_BSD_TEXT}" XEL_BSD_TEXT)
  set(XEL_THIRD_PARTY_FILES "
Files: data/whatwg/*
Copyright: WHATWG (Apple, Google, Mozilla, Microsoft)
License: CC-BY-4.0
Comment: The index files jis0208 and jis0212 of the WHATWG Encoding Standard,
 kept as published.
 .
${XEL_WHATWG_NOTICE}

Files: src/convert/jis_tables.cpp
Copyright: WHATWG (Apple, Google, Mozilla, Microsoft)
License: BSD-3-clause
Comment: Source code generated from the index files in data/whatwg by
 tools/generate_jis_tables.py.
")
  set(XEL_THIRD_PARTY_LICENCES "

License: CC-BY-4.0
${XEL_CC_BY_TEXT}

License: BSD-3-clause
${XEL_BSD_TEXT}")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
