# Read by cpack for each package it makes: the Debian package installs under the prefix the program
# was built for; the source tarball holds the source folder's own paths.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "${CPACK_CIPHRONA_INSTALL_PREFIX}")
endif()
