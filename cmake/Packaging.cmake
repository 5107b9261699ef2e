# `cpack -G DEB` in a build folder: one Debian package with both programs,
# whose dependencies dpkg-shlibdeps reads from the libraries they link.
set(CPACK_PACKAGE_NAME pagewright)
set(CPACK_PACKAGE_VENDOR "Pagewright")
set(CPACK_PACKAGE_CONTACT "Pagewright developers <pagewright@localhost>")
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
include(CPack)
