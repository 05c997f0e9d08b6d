# What `cmake --install` puts where, and the Debian package made from it with CPack.
# The programs, the model header and the example libraries install themselves from their
# own folders; this adds the desktop integration, the manuals, the guide and the licences.
include(GNUInstallDirs)

set(KINOVO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kinovo)
set(KINOVO_GUIDE_DIR ${KINOVO_DATA_DIR}/doc)

install(FILES packaging/linux/kinovo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/linux/kinovo-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME kinovo.xml)
install(FILES packaging/linux/kinovo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

foreach(page kinovo.1 kinovo-run.1)
  configure_file(packaging/man/${page} ${CMAKE_CURRENT_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/docs)
  install(DIRECTORY docs/ DESTINATION ${KINOVO_GUIDE_DIR})
endif()
install(FILES LICENSE THIRD-PARTY.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kinovo)

set(CPACK_PACKAGE_NAME kinovo)
set(CPACK_PACKAGE_VENDOR "Kolvrig")
set(CPACK_PACKAGE_CONTACT "Kinovo developers <kinovo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Simulate and animate mechanical multibody systems")
set(CPACK_PACKAGE_DESCRIPTION
    "Kinovo loads the equations of motion of a multibody system (an equation file or a\n compiled model library) and a geometry of spheres, cylinders and blocks, integrates\n the equations with one of five ODE solvers and plays the runs back as an OpenGL\n animation, time graphs and variable lists. kinovo-run runs the same projects\n without a window.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The shared libraries the programs link (Qt, SUNDIALS, GL, ...) become the package's
# dependencies through dpkg-shlibdeps; matio, opened only when a MAT file is written, the GL
# driver and the desktop database tools are what the programs need beyond them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, shared-mime-info, desktop-file-utils, hicolor-icon-theme")
if(KINOVO_MATIO_PACKAGE)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${KINOVO_MATIO_PACKAGE}")
endif()
include(CPack)
