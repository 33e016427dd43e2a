# AUTOMOC is on for every target, but most test programs and several
# libraries declare no Qt meta-object. For each of them AUTOMOC would still run
# its scan and compile an empty unit with the precompiled header, a few
# seconds each on a small machine. moc_only_where_needed() turns AUTOMOC off
# for a target when none of the files moc would read (its sources, and the
# header beside each source) mentions a macro moc handles. A target with a
# source not on disk at configure time (generated) keeps AUTOMOC.
#
# A source whose header declares a meta-object ends with
# #include "moc_<name>.cpp": the meta-object code compiles within the folder's
# unit, which has parsed the headers already, and the unit AUTOMOC still adds
# (mocs_compilation.cpp, then empty) compiles without the precompiled header,
# whose loading alone took two seconds of CPU time a unit.
set(_MOC_MACROS "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|Q_ENUM_NS|Q_GADGET_EXPORT|Q_NAMESPACE_EXPORT")

function(_needs_moc target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(${out} OFF PARENT_SCOPE)
  if(NOT sources)
    return()
  endif()
  foreach(source ${sources})
    if(source MATCHES "\\$<")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    if(NOT EXISTS ${path})
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    set(files ${path})
    get_filename_component(stem ${path} NAME_WLE)
    get_filename_component(folder ${path} DIRECTORY)
    foreach(suffix .h _p.h .hpp .hxx .hh)
      if(EXISTS ${folder}/${stem}${suffix})
        list(APPEND files ${folder}/${stem}${suffix})
      endif()
    endforeach()
    foreach(file ${files})
      file(STRINGS ${file} hits REGEX "(${_MOC_MACROS})")
      if(hits)
        set(${out} ON PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
endfunction()

function(_moc_only_where_needed_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      _needs_moc(${target} needed)
      if(NOT needed)
        set_property(TARGET ${target} PROPERTY AUTOMOC OFF)
      else()
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
          TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _moc_only_where_needed_in(${sub})
  endforeach()
endfunction()

# Called once at the end of the configuration.
function(moc_only_where_needed)
  _moc_only_where_needed_in(${PROJECT_SOURCE_DIR})
endfunction()
