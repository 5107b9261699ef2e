# `cpack -G DEB` in a build folder: one Debian package with both programs,
# whose dependencies dpkg-shlibdeps reads from the libraries they link.
set(CPACK_PACKAGE_NAME pagewright)
set(CPACK_PACKAGE_VENDOR "Pagewright")
set(PAGEWRIGHT_MAINTAINER "Pagewright developers <pagewright@example.org>" CACHE STRING
    "The Debian package's maintainer, name and mail address")
set(CPACK_PACKAGE_CONTACT "${PAGEWRIGHT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repair damaged PDF files")
set(CPACK_PACKAGE_DESCRIPTION "Pagewright rebuilds damaged PDF files: a wizard for the desktop and\n\
pagewright-cli for scripts and batch work, with a JSON Lines recovery report.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY pagewright)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian keeps fonts apart from Qt; the wizard looks for one of these faces.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation | fonts-urw-base35")

# The changelog and the copyright notice Debian asks of every package. A
# native package's changelog is changelog.gz; its first entry is this version.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/package/changelog _latest LIMIT_COUNT 1)
if(NOT _latest MATCHES "^pagewright \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/package/changelog: the first entry is not for version ${PROJECT_VERSION}: ${_latest}")
endif()
include(GNUInstallDirs)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
pw_install_compressed(${CMAKE_CURRENT_LIST_DIR}/package/changelog ${_doc})
# The library's own notice is copied in as the build machine's package states it.
find_file(MUPDF_COPYRIGHT copyright PATHS /usr/share/doc/libmupdf-dev NO_DEFAULT_PATH)
file(READ ${CMAKE_CURRENT_LIST_DIR}/package/copyright _copyright)
if(MUPDF_COPYRIGHT)
  file(READ ${MUPDF_COPYRIGHT} _mupdf_copyright)
else()
  message(WARNING "no copyright file of libmupdf-dev: the package's copyright file only points to it")
  set(_mupdf_copyright "See /usr/share/doc/libmupdf-dev/copyright on Debian.\n")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/package/copyright "${_copyright}${_mupdf_copyright}")
install(FILES ${CMAKE_BINARY_DIR}/package/copyright DESTINATION ${_doc})
include(CPack)
