# Byte records, protocols, file formats and state machines live in libraries
# that must build without Qt Widgets. Linking no Widgets is not enough (the Qt
# include root still reaches <QtWidgets/...>), so such a library also gets a
# folder, searched first, in which every Qt Widgets header is a stub that stops
# the build with a clear message.
set(NO_WIDGETS_DIR ${CMAKE_BINARY_DIR}/no-widgets)

function(_make_widget_stubs)
  if(EXISTS ${NO_WIDGETS_DIR}/.done)
    return()
  endif()
  get_target_property(widgets_includes Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  set(found "")
  foreach(dir ${widgets_includes})
    if(dir MATCHES "QtWidgets$" AND IS_DIRECTORY ${dir})
      set(found ${dir})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "Qt Widgets headers not found; cannot guard the model libraries")
  endif()
  file(GLOB headers RELATIVE ${found} ${found}/*)
  foreach(h ${headers})
    if(IS_DIRECTORY ${found}/${h} OR h STREQUAL "QtWidgets")
      continue()
    endif()
    set(text "#error \"${h}: a model library must not use Qt Widgets (move the code to a windows/ folder)\"\n")
    file(WRITE ${NO_WIDGETS_DIR}/QtWidgets/${h} "${text}")
    file(WRITE ${NO_WIDGETS_DIR}/${h} "${text}")
  endforeach()
  file(WRITE ${NO_WIDGETS_DIR}/QtWidgets/QtWidgets "#error \"QtWidgets: a model library must not use Qt Widgets\"\n")
  file(WRITE ${NO_WIDGETS_DIR}/.done "")
endfunction()

# forbid_widgets(target): the target must not include any Qt Widgets header
# nor link Qt Widgets, directly or through what it links.
function(forbid_widgets target)
  _make_widget_stubs()
  target_include_directories(${target} BEFORE PRIVATE ${NO_WIDGETS_DIR})
  set_property(GLOBAL APPEND PROPERTY WIDGET_FREE_TARGETS ${target})
endfunction()

# A library sees only its own headers and those of the libraries it links.
# Each library's public include folder (in the build tree) holds one
# forwarding header per header of its own, under the path the code spells it
# with: relative to app/ for the program's areas ("link/protocol/FrameLink.h"),
# to the repository root elsewhere ("platform/ComPort.h"). A header of another
# area that the library does not link is not found, and the build stops there.
set(LIBRARY_HEADERS_DIR ${CMAKE_BINARY_DIR}/include)

# export_headers(target [header...]): publish the target's headers (default:
# every header in the current source folder) as described above.
function(export_headers target)
  set(headers ${ARGN})
  if(NOT headers)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  set(dir ${LIBRARY_HEADERS_DIR}/${target})
  set(wanted "")
  foreach(header ${headers})
    get_filename_component(header ${header} ABSOLUTE)
    file(RELATIVE_PATH spelling ${PROJECT_SOURCE_DIR} ${header})
    string(REGEX REPLACE "^app/" "" spelling ${spelling})
    # Written only when it changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${dir}/${spelling} CONTENT "#include \"${header}\"\n")
    list(APPEND wanted ${dir}/${spelling})
  endforeach()
  # A header that was moved or removed must not stay reachable.
  file(GLOB_RECURSE present ${dir}/*)
  foreach(file ${present})
    if(NOT file IN_LIST wanted)
      file(REMOVE ${file})
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${dir})
  else()
    target_include_directories(${target} PUBLIC ${dir})
  endif()
endfunction()

# header_library(name header...): the headers of a library the program loads
# at run time (its entry points), for the units that bind to it.
function(header_library name)
  add_library(${name} INTERFACE)
  export_headers(${name} ${ARGN})
endfunction()

# shared_precompiled_header(target host header libs...): the target compiles
# with the precompiled header of `host`, a small library made at its first use
# that precompiles cmake/<header> against `libs`. One header per kind instead
# of one per target: building them was a third of a cold build. Every target
# compiles with -fPIC and the same standard, so GCC accepts the shared header
# (-Winvalid-pch would say where it did not, and the unit still compiles).
function(shared_precompiled_header target host header)
  if(NOT TARGET ${host})
    add_library(${host} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_host.cpp)
    target_link_libraries(${host} PRIVATE ${ARGN})
    target_precompile_headers(${host} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/${header})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# area_library(name [MODEL] LIBS ...): one library per folder, from every
# source in it. MODEL: the library links no Qt Widgets and may not include
# them; every area library that links no Qt Widgets must say so.
function(area_library name)
  cmake_parse_arguments(A "MODEL" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  export_headers(${name})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  if(A_MODEL)
    forbid_widgets(${name})
    shared_precompiled_header(${name} pch_core_host pch_core.h Qt6::Core)
  else()
    set_property(GLOBAL APPEND PROPERTY WIDGET_TARGETS ${name})
    shared_precompiled_header(${name} pch_widgets_host pch_widgets.h Qt6::Widgets)
  endif()
endfunction()

# Called once at the end of the configuration: no widget-free library may reach
# Qt Widgets through the libraries it links.
function(_links_widgets target out visited)
  set(result OFF)
  if(target STREQUAL "Qt6::Widgets")
    set(${out} ON PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET ${target} OR "${target}" IN_LIST ${visited})
    set(${out} OFF PARENT_SCOPE)
    return()
  endif()
  list(APPEND ${visited} ${target})
  get_target_property(type ${target} TYPE)
  set(libs "")
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  if(ilibs)
    list(APPEND libs ${ilibs})
  endif()
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(llibs ${target} LINK_LIBRARIES)
    if(llibs)
      list(APPEND libs ${llibs})
    endif()
  endif()
  foreach(lib ${libs})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    _links_widgets("${lib}" sub ${visited})
    if(sub)
      set(result ON)
      break()
    endif()
  endforeach()
  set(${visited} ${${visited}} PARENT_SCOPE)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(check_widget_free_targets)
  get_property(targets GLOBAL PROPERTY WIDGET_FREE_TARGETS)
  foreach(t ${targets})
    set(seen "")
    _links_widgets(${t} hit seen)
    if(hit)
      message(FATAL_ERROR "${t} is a model library but links Qt Widgets")
    endif()
  endforeach()
  # The guard holds for every library that can do without widgets.
  get_property(targets GLOBAL PROPERTY WIDGET_TARGETS)
  foreach(t ${targets})
    set(seen "")
    _links_widgets(${t} hit seen)
    if(NOT hit)
      message(FATAL_ERROR "${t} links no Qt Widgets: declare it MODEL so that it stays without them")
    endif()
  endforeach()
endfunction()
