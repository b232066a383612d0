# "cpack -G DEB" in the build folder makes a Debian package of the install;
# its dependencies come from the shared libraries the executable links. For a
# package that follows Debian's layout, configure with -DCMAKE_INSTALL_PREFIX=/usr.
include_guard(GLOBAL)
set(CPACK_PACKAGE_NAME orvela)
set(CPACK_PACKAGE_VENDOR "Orvela")
set(CPACK_PACKAGE_CONTACT "Orvela maintainers <maintainers@orvela.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for plain-text files of any size")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvela shows a plain-text file or log of any size, one screenful at a time, in an X11 window or the terminal. It never writes the file.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
# The system settings in /etc are the administrator's to edit: a conffile,
# which an upgrade does not overwrite.
if(IS_ABSOLUTE ${ORVELA_INSTALL_XDGDIR})
  file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "${ORVELA_INSTALL_XDGDIR}/orvela/Orvela.INI\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
endif()
include(CPack)
