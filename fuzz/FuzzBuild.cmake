# The fuzzing build (BUILD_FUZZERS=ON): clang with libFuzzer, AddressSanitizer
# and UBSan on everything it compiles. It builds only the libraries that read
# outside bytes and the fuzz targets; the windows and the program are left
# out. scripts/fuzz.sh configures it in its own build folder.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "BUILD_FUZZERS needs clang (configure with CC=clang CXX=clang++)")
endif()

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets SerialPort Network)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# UBSan findings stop the run like ASan's do.
set(FUZZ_SANITIZERS address,undefined)
add_compile_options(-Wall -Wextra -Wno-unused-parameter -fno-omit-frame-pointer
  -fsanitize=fuzzer-no-link,${FUZZ_SANITIZERS} -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=${FUZZ_SANITIZERS})

list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)
include(ModelRules)

# The map model binds the online map library through its entry points.
header_library(darav_api platform/darav/DaravExports.h)

# Built only as far as a fuzz target needs them.
add_subdirectory(platform EXCLUDE_FROM_ALL)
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
add_subdirectory(fuzz)

check_widget_free_targets()
