# Qt 6 for the window subsystems (render, views, app). Included by their CMakeLists only,
# so the headless libraries and kinovo-run never see Qt.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Svg Test)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_library(KINOVO_GLU_LIBRARY GLU REQUIRED)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
