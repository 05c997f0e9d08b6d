# The Debian packages made with `cpack -G DEB`: kinovo (the programs, examples, guide and
# desktop integration, with stripped binaries and their symbols in kinovo-dbgsym) and
# kinovo-dev (what model library authors build against).
set(CPACK_PACKAGE_NAME kinovo)
set(CPACK_PACKAGE_VENDOR "Kolvrig")
set(CPACK_PACKAGE_CONTACT "${KINOVO_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install scripts then see /usr as the prefix, as the files they write must name it.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kinovo dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)

set(CPACK_DEBIAN_KINOVO_PACKAGE_NAME kinovo)
set(CPACK_DEBIAN_KINOVO_DESCRIPTION
    "simulate and animate mechanical multibody systems
Kinovo loads the equations of motion of a multibody system (an equation file
or a compiled model library) and a geometry of spheres, cylinders and blocks,
integrates the equations with one of five ODE solvers and plays the runs back
as an OpenGL animation, time graphs and variable lists. kinovo-run runs the
same projects without a window and writes dataset, MAT and CSV files,
pictures, plots and videos, also for sweeps over many parameter values.")
# The shared libraries the programs link (Qt, SUNDIALS, GL, ...) become dependencies
# through dpkg-shlibdeps; matio is opened only when a MAT file is written. The desktop
# database, MIME database and icon cache are updated by those packages' own triggers.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_KINOVO_PACKAGE_DEPENDS "")
if(KINOVO_MATIO_PACKAGE)
  set(CPACK_DEBIAN_KINOVO_PACKAGE_DEPENDS "${KINOVO_MATIO_PACKAGE}")
endif()
# Equation files are compiled with the system C compiler when one is there.
set(CPACK_DEBIAN_KINOVO_PACKAGE_RECOMMENDS "gcc | c-compiler")
set(CPACK_DEBIAN_KINOVO_PACKAGE_SUGGESTS "kinovo-dev")
set(CPACK_DEBIAN_KINOVO_DEBUGINFO_PACKAGE ON)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME kinovo-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "kinovo")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "C interface of Kinovo simulation libraries
The header kinovo_model.h that Kinovo model libraries are written against,
with the pkg-config file kinovo-model and the CMake package KinovoModel:
pkg-config --cflags kinovo-model, or find_package(KinovoModel) and the
target KinovoModel::KinovoModel.")
include(CPack)
