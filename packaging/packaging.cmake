# Everything installed besides the binary, and the Debian package built from the same rules.
#
#   cmake --install build --prefix /tmp/xel          bin/xel, the man page, the completion,
#                                                    the README, the changelog and the
#                                                    copyright file
#   cd build && cpack -G DEB                         xel_<version>_<arch>.deb

include(GNUInstallDirs)

set(XEL_PACKAGE_MAINTAINER "XEL developers <xel@example.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

# The man page and the changelog are installed compressed as Debian wants them (gzip -9n: no
# name and no time in the header, so the same source gives the same bytes); man reads them so
# under any prefix. Without gzip the man page goes as it is.
find_program(XEL_GZIP gzip)
# The changelog of a native package: one entry for the version, dated from SOURCE_DATE_EPOCH
# where it is set.
string(TIMESTAMP XEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
if(XEL_GZIP)
  set(xel_compressed ${CMAKE_BINARY_DIR}/packaging/compressed)
  add_custom_command(
    OUTPUT ${xel_compressed}/xel.1.gz ${xel_compressed}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${xel_compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/xel.1 ${CMAKE_BINARY_DIR}/packaging/changelog
            ${xel_compressed}
    COMMAND ${XEL_GZIP} -9nf ${xel_compressed}/xel.1 ${xel_compressed}/changelog
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/xel.1 ${CMAKE_BINARY_DIR}/packaging/changelog
    VERBATIM)
  add_custom_target(xel_compressed_documents ALL DEPENDS ${xel_compressed}/xel.1.gz ${xel_compressed}/changelog.gz)
  install(FILES ${xel_compressed}/xel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${xel_compressed}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/xel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# bash-completion loads completions on demand from share/bash-completion/completions under
# every directory of XDG_DATA_DIRS, so this place works for /usr and /usr/local alike.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/xel.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME xel)
install(FILES ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/copyright.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME xel)
set(CPACK_PACKAGE_VENDOR "XEL developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converter for Japanese text files between Shift-JIS, EUC, JIS and UTF-8")
set(CPACK_PACKAGE_CONTACT ${XEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${XEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary before it and indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"XEL converts Japanese text files in place between Shift-JIS (code page 932
included), EUC, JIS (new, old, NEC and ESC ( B variants, 8-bit or 7-bit) and
UTF-8. It detects each file's code, UTF-8 among them, leaves binary files and
files already in the target code alone with a reason, converts newlines to
CR LF, LF or CR only where they differ, can drop a trailing ^Z and keep
timestamps, and works as a filter from standard input to standard output.

A file is never left half-written: the original stays intact on a full disk,
a read-only file or an interrupt. No character is dropped or garbled either:
a file holding a character that the target code has no form for is left
exactly as it was (/R puts a replacement mark in its place instead).")
# The dependencies come from the binary itself where dpkg-shlibdeps (dpkg-dev) is at hand.
find_program(XEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(XEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
