# What `cmake --install` puts where. The programs and the example libraries install
# themselves from their own folders into the component "kinovo"; this adds the desktop
# integration, the manuals, the guide, the package documents and, for library authors,
# the component "dev": the model header with its pkg-config file and CMake package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KINOVO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kinovo)
set(KINOVO_GUIDE_DIR ${KINOVO_DATA_DIR}/doc)
set(KINOVO_PACKAGE_MAINTAINER "Kinovo developers <kinovo@kolvrig.org>" CACHE STRING
    "The maintainer named in the Debian package and its changelog")

install(FILES packaging/linux/kinovo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/linux/kinovo-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME kinovo.xml)
install(FILES packaging/linux/kinovo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/docs)
  install(DIRECTORY docs/ DESTINATION ${KINOVO_GUIDE_DIR})
endif()
install(FILES THIRD-PARTY.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kinovo)

# kinovo_install_configured(TEMPLATE DESTINATION NAME [GZIP] [OPTIONS_FILE f] COMPONENT c):
# installs TEMPLATE configured at install time, so that the paths it names are those of
# the prefix installed to (/usr for the Debian package), not the configured one.
function(kinovo_install_configured template destination name)
  cmake_parse_arguments(F "GZIP" "OPTIONS_FILE;COMPONENT" "" ${ARGN})
  set(script ${PROJECT_SOURCE_DIR}/cmake/InstallConfiguredFile.cmake)
  install(CODE "
    set(TEMPLATE \"${template}\")
    set(DESTINATION \"${destination}\")
    set(NAME \"${name}\")
    set(GZIP ${F_GZIP})
    set(OPTIONS_FILE \"${F_OPTIONS_FILE}\")
    set(STAGING \"${PROJECT_BINARY_DIR}/install-staging\")
    set(DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    include(\"${script}\")" COMPONENT ${F_COMPONENT})
endfunction()

set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)
kinovo_install_configured(${PROJECT_SOURCE_DIR}/packaging/man/kinovo.1 ${man_dir} kinovo.1 GZIP COMPONENT kinovo)
# kinovo-run's page takes its OPTIONS from the option table, printed by src/cli's build.
get_property(run_options GLOBAL PROPERTY KINOVO_RUN_MAN_OPTIONS)
if(run_options)
  kinovo_install_configured(${PROJECT_SOURCE_DIR}/packaging/man/kinovo-run.1 ${man_dir} kinovo-run.1 GZIP
                            OPTIONS_FILE ${run_options} COMPONENT kinovo)
endif()

# The copyright file says which licence the build as a whole carries.
if(KINOVO_WITH_VIDEO)
  set(KINOVO_COPYRIGHT_VIDEO "\n .\n Video export links FFmpeg's libraries (libavcodec, libavformat, libswscale),\n which Debian builds with GPL parts enabled (libx264): this build is therefore\n distributed as a whole under the terms of the GNU General Public License,\n version 2 or later (see /usr/share/common-licenses/GPL-2). A build configured\n with KINOVO_WITH_VIDEO=OFF links none of them.")
else()
  set(KINOVO_COPYRIGHT_VIDEO "\n .\n This build has no video export and links none of FFmpeg's libraries.")
endif()
configure_file(packaging/debian/copyright.in ${PROJECT_BINARY_DIR}/package/copyright @ONLY)
configure_file(packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -f ${PROJECT_BINARY_DIR}/package/changelog)
foreach(component kinovo dev)
  set(package kinovo)
  if(component STREQUAL "dev")
    set(package kinovo-dev)
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# For library authors: the header, `pkg-config --cflags kinovo-model` and
# `find_package(KinovoModel)`. All of it is architecture-independent, so it lives in share/.
install(FILES ${PROJECT_SOURCE_DIR}/include/kinovo_model.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
kinovo_install_configured(${PROJECT_SOURCE_DIR}/packaging/dev/kinovo-model.pc.in ${CMAKE_INSTALL_DATADIR}/pkgconfig
                          kinovo-model.pc COMPONENT dev)
set(model_cmake_dir ${CMAKE_INSTALL_DATADIR}/cmake/KinovoModel)
configure_package_config_file(packaging/dev/KinovoModelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/KinovoModelConfig.cmake
                              INSTALL_DESTINATION ${model_cmake_dir} PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/KinovoModelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/package/KinovoModelConfig.cmake
              ${PROJECT_BINARY_DIR}/package/KinovoModelConfigVersion.cmake
        DESTINATION ${model_cmake_dir} COMPONENT dev)

include(cmake/KinovoPackage.cmake)
