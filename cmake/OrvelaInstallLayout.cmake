# Where an install puts Orvela (GNUInstallDirs; "cmake --install --prefix" and
# DESTDIR work): the executable and its language modules in a private folder
# with a symbolic link in bin, the system settings file under etc/xdg.
include_guard(GLOBAL)
include(GNUInstallDirs)

# The executable and its <lang>/orvela-mui.dll modules; bin/orvela links here.
set(ORVELA_INSTALL_PROGRAMDIR lib/orvela CACHE STRING "Folder of the executable and its language modules, under the prefix")

# The system settings file goes to SYSCONFDIR/xdg/orvela. When SYSCONFDIR lies
# under the prefix (as for /usr/local), the destination stays relative, so the
# install can be moved or staged anywhere, and the executable finds the file
# relative to its own folder; otherwise (/usr gives /etc) both are absolute.
if(CMAKE_INSTALL_FULL_SYSCONFDIR STREQUAL "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}")
  set(ORVELA_INSTALL_XDGDIR ${CMAKE_INSTALL_SYSCONFDIR}/xdg)
  file(RELATIVE_PATH ORVELA_INSTALL_XDGDIR_FROM_PROGRAM
       /prefix/${ORVELA_INSTALL_PROGRAMDIR} /prefix/${ORVELA_INSTALL_XDGDIR})
else()
  set(ORVELA_INSTALL_XDGDIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg)
  set(ORVELA_INSTALL_XDGDIR_FROM_PROGRAM ${ORVELA_INSTALL_XDGDIR})
endif()
