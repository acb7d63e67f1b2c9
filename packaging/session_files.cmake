# Run at installation: writes the systemd user unit and the autostart entry for
# the prefix being installed to. Set before it: pelorin_bindir, pelorin_templates.
set(PELORIN_CLIENT "${CMAKE_INSTALL_PREFIX}/${pelorin_bindir}/Pelorin")
# The desktops read autostart entries from /etc/xdg; a system installation puts
# its configuration there (as GNUInstallDirs does for /usr), any other below
# its own prefix.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(autostart_dir /etc/xdg/autostart)
else()
  set(autostart_dir "${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart")
endif()

foreach(pair "pelorin.service;${CMAKE_INSTALL_PREFIX}/lib/systemd/user"
             "pelorin.desktop;${autostart_dir}")
  list(GET pair 0 name)
  list(GET pair 1 dir)
  set(path "$ENV{DESTDIR}${dir}/${name}")
  message(STATUS "Installing: ${path}")
  file(READ "${pelorin_templates}/${name}.in" template)
  file(CONFIGURE OUTPUT "${path}" CONTENT "${template}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dir}/${name}")
endforeach()
