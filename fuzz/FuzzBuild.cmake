# The fuzzing build (BUILD_FUZZERS=ON): clang with libFuzzer, AddressSanitizer
# and UBSan on the libraries that read outside bytes and on the fuzz targets.
# The window libraries are compiled too, without instrumentation, so that
# clang reads every window unit (the program itself is left out).
# scripts/fuzz.sh configures it in its own build folder.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "BUILD_FUZZERS needs clang (configure with CC=clang CXX=clang++)")
endif()

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets SerialPort Network PrintSupport Multimedia)
find_package(QCustomPlotQt6 REQUIRED)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# UBSan findings stop the run like ASan's do.
set(FUZZ_SANITIZERS address,undefined)
set(FUZZ_WARNINGS -Wall -Wextra -Wno-unused-parameter)
add_compile_options(${FUZZ_WARNINGS} -fno-omit-frame-pointer
  -fsanitize=fuzzer-no-link,${FUZZ_SANITIZERS} -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=${FUZZ_SANITIZERS})

list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)
include(ModelRules)
include(MocWhereNeeded)
include(ProgramModule)

# The map model binds the online map library through its entry points.
header_library(darav_api darav/DaravExports.h)

# Built only as far as a fuzz target needs them.
add_subdirectory(platform EXCLUDE_FROM_ALL)
add_subdirectory(rudovo EXCLUDE_FROM_ALL)
add_subdirectory(common/mappicture EXCLUDE_FROM_ALL)
add_subdirectory(common/keychain EXCLUDE_FROM_ALL)
add_subdirectory(common/fetch EXCLUDE_FROM_ALL)
add_subdirectory(common/translation EXCLUDE_FROM_ALL)
add_subdirectory(app/link/protocol EXCLUDE_FROM_ALL)
add_subdirectory(app/link/model EXCLUDE_FROM_ALL)
add_subdirectory(app/link/flash EXCLUDE_FROM_ALL)
add_subdirectory(app/link/online EXCLUDE_FROM_ALL)
add_subdirectory(app/hub/model EXCLUDE_FROM_ALL)
add_subdirectory(app/settings/model EXCLUDE_FROM_ALL)
add_subdirectory(routedesk/model EXCLUDE_FROM_ALL)
add_subdirectory(app/missions/model EXCLUDE_FROM_ALL)
add_subdirectory(app/navigation/model EXCLUDE_FROM_ALL)
# The simulated boards of the tests, the peer of the transfer oracles.
add_subdirectory(tests/sim EXCLUDE_FROM_ALL)
add_subdirectory(fuzz)

# The windows and what only they link, compiled but never run here.
header_library(skyvane_api view3d/SkyvaneExports.h)
header_library(routedesk_api routedesk/RoutedeskExports.h)
header_library(rudovo_api rudovo/RudovoExports.h)
add_subdirectory(app/hub/joystick EXCLUDE_FROM_ALL)
add_subdirectory(app/hub/sound EXCLUDE_FROM_ALL)
add_subdirectory(app/hub/view3d EXCLUDE_FROM_ALL)
add_subdirectory(app/navigation/mapsources EXCLUDE_FROM_ALL)
add_subdirectory(app/navigation/routedesk EXCLUDE_FROM_ALL)
add_subdirectory(app/link/windows EXCLUDE_FROM_ALL)
add_subdirectory(app/hub/windows EXCLUDE_FROM_ALL)
add_subdirectory(app/settings/windows EXCLUDE_FROM_ALL)
add_subdirectory(app/navigation/windows EXCLUDE_FROM_ALL)
add_subdirectory(app/missions/windows EXCLUDE_FROM_ALL)
add_subdirectory(routedesk/windows EXCLUDE_FROM_ALL)
get_property(window_libraries GLOBAL PROPERTY WIDGET_TARGETS)
add_custom_target(fuzz_window_libraries)
add_dependencies(fuzz_window_libraries ${window_libraries})
# Instrumenting them would only slow the build: the widget units (and the
# precompiled header they share) and the modules go without the sanitizers.
foreach(target ${window_libraries} platform_widgets multilang pch_widgets_host CubelogicSound CubelogicJoystick)
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${FUZZ_WARNINGS} -O0)
  set_property(TARGET ${target} PROPERTY LINK_OPTIONS "")
endforeach()

check_widget_free_targets()
moc_only_where_needed()
