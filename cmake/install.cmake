# What `cmake --install` puts under the prefix, and the Debian package that CPack builds from it.
#
#   bin/ciphrona                                   the program
#   share/ciphrona/ciphrona.hel                    the key help (the program's built-in default)
#   share/man/man1/ciphrona.1                      the manual page (.1.gz for the Debian package)
#   share/applications/org.ciphrona.ciphrona.desktop   the desktop menu entry
#   share/metainfo/org.ciphrona.ciphrona.metainfo.xml  its AppStream metadata, for software centres
#   share/icons/hicolor/NxN/apps/ciphrona.png      the program's icon, one per theme size
#   share/pixmaps/ciphrona.xpm                     the same icon as the window manager shows it
#   share/doc/ciphrona/                            README.md, an example xciphron.res, the licence
#                                                  and the changes (LICENSE, CHANGELOG.md; in the
#                                                  Debian package copyright, changelog.gz and
#                                                  changelog.Debian.gz instead)

install(TARGETS ciphrona RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (CPack strips) also drops the compiler's notes, as Debian's packaging tools do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ciphrona\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The icons are drawn from the program's own icon data (ICON_PIXELS in PALETTE_RGB colours) by a small
# tool built here, so they always match what the window manager shows.
find_package(ZLIB REQUIRED)
add_executable(ciphrona_make_icons tools/make_icons.cpp)
target_link_libraries(ciphrona_make_icons PRIVATE ciphrona_layers ZLIB::ZLIB)
set(CIPHRONA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(CIPHRONA_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
set(CIPHRONA_ICON_FILES ${CIPHRONA_ICON_DIR}/ciphrona.xpm)
foreach(size ${CIPHRONA_ICON_SIZES})
  list(APPEND CIPHRONA_ICON_FILES ${CIPHRONA_ICON_DIR}/ciphrona-${size}.png)
endforeach()
add_custom_command(OUTPUT ${CIPHRONA_ICON_FILES}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CIPHRONA_ICON_DIR}
                   COMMAND ciphrona_make_icons ${CIPHRONA_ICON_DIR} ${CIPHRONA_ICON_SIZES}
                   DEPENDS ciphrona_make_icons
                   COMMENT "Drawing the icons" VERBATIM)
add_custom_target(ciphrona_icons ALL DEPENDS ${CIPHRONA_ICON_FILES})
foreach(size ${CIPHRONA_ICON_SIZES})
  install(FILES ${CIPHRONA_ICON_DIR}/ciphrona-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ciphrona.png)
endforeach()
install(FILES ${CIPHRONA_ICON_DIR}/ciphrona.xpm DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)

# The program opens CIPHRONA_DEFAULT_HELP_FILE when -h is not given; the help file goes exactly there.
# The destination is given relative to the prefix whenever it lies under it, so that staged installs
# (DESTDIR, CPack) relocate it with everything else.
get_filename_component(CIPHRONA_HELP_INSTALL_DIR "${CIPHRONA_DEFAULT_HELP_FILE}" DIRECTORY)
get_filename_component(CIPHRONA_HELP_INSTALL_NAME "${CIPHRONA_DEFAULT_HELP_FILE}" NAME)
file(RELATIVE_PATH CIPHRONA_HELP_RELATIVE_DIR "${CMAKE_INSTALL_PREFIX}" "${CIPHRONA_HELP_INSTALL_DIR}")
if(NOT CIPHRONA_HELP_RELATIVE_DIR MATCHES "^\\.\\.")
  set(CIPHRONA_HELP_INSTALL_DIR "${CIPHRONA_HELP_RELATIVE_DIR}")
endif()
install(FILES data/ciphrona.hel DESTINATION "${CIPHRONA_HELP_INSTALL_DIR}"
        RENAME "${CIPHRONA_HELP_INSTALL_NAME}")

# The manual page names the installed help file (also as seen from the program's directory) and the
# documentation directory of this build.
file(READ ${PROJECT_SOURCE_DIR}/data/ciphrona.1 CIPHRONA_MAN_PAGE)
# A long path may break after any slash (\\: marks the places for troff).
string(REPLACE "/" "/\\:" CIPHRONA_MAN_HELP_FILE "${CIPHRONA_DEFAULT_HELP_FILE}")
string(REPLACE "/" "/\\:" CIPHRONA_MAN_DOC_DIR "${CMAKE_INSTALL_FULL_DOCDIR}")
string(REPLACE "/usr/share/ciphrona/ciphrona.hel" "${CIPHRONA_MAN_HELP_FILE}"
       CIPHRONA_MAN_PAGE "${CIPHRONA_MAN_PAGE}")
string(REPLACE "/usr/share/doc/ciphrona" "${CIPHRONA_MAN_DOC_DIR}"
       CIPHRONA_MAN_PAGE "${CIPHRONA_MAN_PAGE}")
# (after the default, whose slashes now carry their break marks)
string(REPLACE "/" "/\\:" CIPHRONA_MAN_HELP_FROM_PROGRAM "${CIPHRONA_HELP_FILE_FROM_PROGRAM}")
string(REPLACE "../share/ciphrona/ciphrona.hel" "${CIPHRONA_MAN_HELP_FROM_PROGRAM}"
       CIPHRONA_MAN_PAGE "${CIPHRONA_MAN_PAGE}")
file(WRITE ${PROJECT_BINARY_DIR}/ciphrona.1.tmp "${CIPHRONA_MAN_PAGE}")
configure_file(${PROJECT_BINARY_DIR}/ciphrona.1.tmp ${PROJECT_BINARY_DIR}/ciphrona.1 COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/ciphrona.1)
# The Debian layout (scripts/package.sh turns it on): the manual page and the changelogs gzip-compressed,
# the licence as a machine-readable copyright file, and lintian's overrides (each explained in the file).
option(CIPHRONA_DEBIAN_LAYOUT "Install the manual page and documentation as a Debian package has them" OFF)
set(CIPHRONA_MAINTAINER "The ciphrona developers <developers@ciphrona.org>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
set(CIPHRONA_DEBIAN_VERSION "${PROJECT_VERSION}-1")
if(CIPHRONA_DEBIAN_LAYOUT)
  find_program(CIPHRONA_GZIP gzip REQUIRED)
  configure_file(${PROJECT_SOURCE_DIR}/data/changelog.Debian.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/changelog COPYONLY)
  # name.gz in the build folder from the build folder's name, reproducibly (no name, no time stamp).
  set(CIPHRONA_GZIPPED)
  foreach(name ciphrona.1 changelog.Debian changelog)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.gz
                       COMMAND ${CIPHRONA_GZIP} -9n -c ${PROJECT_BINARY_DIR}/${name} > ${name}.gz
                       DEPENDS ${PROJECT_BINARY_DIR}/${name}
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    list(APPEND CIPHRONA_GZIPPED ${PROJECT_BINARY_DIR}/${name}.gz)
  endforeach()
  add_custom_target(ciphrona_gzipped ALL DEPENDS ${CIPHRONA_GZIPPED})
  install(FILES ${PROJECT_BINARY_DIR}/ciphrona.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz ${PROJECT_BINARY_DIR}/changelog.gz
                data/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES data/ciphrona.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ciphrona)
else()
  install(FILES ${PROJECT_BINARY_DIR}/ciphrona.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

install(FILES data/org.ciphrona.ciphrona.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.ciphrona.ciphrona.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES README.md data/xciphron.res DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# (scripts/package.sh does both). The package installs under the same prefix the program was built
# for, so the program finds its help file.
set(CPACK_PACKAGE_NAME ciphrona)
set(CPACK_PACKAGE_VENDOR "The ciphrona developers")
set(CPACK_PACKAGE_CONTACT "${CIPHRONA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CIPHRONA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scientific and programmer's desk calculator for X11")
set(CPACK_PACKAGE_DESCRIPTION "ciphrona is a desk calculator for the X Window System with one fixed panel:
a number display and a keypad of 36 two-faced keys, worked with the mouse or
the keyboard. It does arithmetic, powers, logarithms, trigonometry in degrees,
grads or radians, binary, octal and hexadecimal entry and display, 32-bit
logic, memory registers, constants and user functions, with help for every
key.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first packaging of this release: version 2.4.12-1, with its changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_CIPHRONA_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(CIPHRONA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CIPHRONA_DPKG_SHLIBDEPS)
  # The libraries the binary links (libc6, libx11-6), with their versions.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libx11-6")
endif()
# The fonts the panel asks the X server for, when the server runs on the same machine.
# The scaled panel (-s 2 and above) loads libXft at run time and draws with the DejaVu fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base, xfonts-75dpi | xfonts-100dpi, libxft2, fonts-dejavu-core")
set(CPACK_GENERATOR DEB)

# `cmake --build build --target package_source` makes ciphrona-2.4.12.tar.gz of the source folder as it
# is, without the version control data and build folders; scripts/release.sh makes the release
# tarball from the committed tree instead.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "ciphrona-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "^${PROJECT_SOURCE_DIR}/\\.git/" "^${PROJECT_SOURCE_DIR}/\\.git$" "^${PROJECT_SOURCE_DIR}/build[^/]*/")
include(CPack)
