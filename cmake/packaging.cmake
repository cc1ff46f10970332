# Installation of the man page and the Debian package.
#
#   cmake --install build --prefix DIR   DIR/bin/vorn, DIR/share/man/man1/vorn.1
#   cd build && cpack -G DEB             vorn_VERSION_ARCH.deb, installing under /usr,
#                                        with its copyright and changelog
#
# In the Windows build (cmake/mingw-w64-x86_64.cmake):
#
#   cd build-windows && cpack            vorn-VERSION-windows-x86_64.zip: a folder
#                                        of that name with vorn.exe and vorn.txt
#
# The binary's own install rule stands in the top-level CMakeLists.txt.

set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vorn developers")

if(WIN32)
  # ---- The Windows ZIP --------------------------------------------------------
  # The manual as plain text for Notepad: groff's ASCII rendering without
  # overstrikes or escapes, with CR LF line ends.
  find_program(VORN_GROFF groff)
  if(NOT VORN_GROFF)
    message(WARNING "No groff (package groff-base): the ZIP will lack the manual, vorn.txt")
  endif()
  set(vorn_manual_text ${CMAKE_BINARY_DIR}/vorn.txt)
endif()
if(WIN32 AND VORN_GROFF)
  add_custom_command(
    OUTPUT ${vorn_manual_text}
    COMMAND sh -c "'${VORN_GROFF}' -t -man -Tascii -P-cbou '${PROJECT_SOURCE_DIR}/doc/vorn.1' | sed 's/$/\r/' >'${vorn_manual_text}'"
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/vorn.1
    COMMENT "The manual as text (vorn.txt)"
    VERBATIM)
  add_custom_target(vorn_manual_text ALL DEPENDS ${vorn_manual_text})
  install(FILES ${vorn_manual_text} DESTINATION .)
endif()
if(WIN32)
  # The license beside the program, as the Debian package has its copyright.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vorn-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/doc/vorn.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# ---- CPack: the Debian package --------------------------------------------

# The maintainer's address must have a real domain (lintian's bogus-mail-host):
# example.org stands in until the packager sets theirs.
set(VORN_PACKAGE_MAINTAINER "Vorn developers <vorn@example.org>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")
# A build tree configured before keeps the old default, on localhost, in its cache.
if(VORN_PACKAGE_MAINTAINER STREQUAL "Vorn developers <vorn@localhost>")
  set(VORN_PACKAGE_MAINTAINER "Vorn developers <vorn@example.org>"
      CACHE STRING "Maintainer field of the Debian package: Name <address>" FORCE)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "structure checker and re-indenter for dBASE, FoxBASE and Clipper programs")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorn checks the nesting of DO WHILE, IF, DO CASE and TEXT blocks in the\n\
PRG source files of dBASE II and III, FoxBASE and Clipper, re-indents the\n\
program by that nesting, strips the eighth bit from damaged bytes and marks\n\
the first structure error. The reformatted program takes the source's name\n\
and the original is kept as file.in.\n\
.\n\
It also checks or diffs whole trees of sources in one call, for scripts,\n\
CI jobs and pre-commit hooks, and filters standard input for editors.")
# The binary, the man page and the package's documents (cmake/debian_package.cmake).
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Folders the install makes get these modes whatever the builder's umask;
# cmake/debian_package.cmake sets those of every file and folder again.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The compressed manual, the copyright file and the changelog are made in
# CPack's staging tree, so that `cmake --install` still installs vorn.1 as it is.
find_program(VORN_GZIP gzip)
if(NOT VORN_GZIP)
  message(WARNING "No gzip: cpack -G DEB will fail (it compresses the manual)")
endif()
set(CPACK_VORN_GZIP "${VORN_GZIP}")
set(CPACK_VORN_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_VORN_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/debian_package.cmake")

set(CPACK_DEBIAN_PACKAGE_NAME vorn)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (package dpkg-dev) reads the libraries the binary links to;
# without it the package names the C and C++ runtimes by hand.
find_program(VORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)
