# tracemark_dependency() and the file of searches it leaves for the installed
# package config; see the dependency lines in TracemarkCore/CMakeLists.txt.

find_package(PkgConfig REQUIRED)

function(tracemark_dependency folder scope kind name)
  if(kind STREQUAL "PKG")
    pkg_check_modules(${name} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${ARGN})
    set(target PkgConfig::${name})
    list(JOIN ARGN " " modules)
    set(search "tracemark_find_pkg(${name} ${modules})")
  elseif(kind STREQUAL "PACKAGE")
    cmake_parse_arguments(PARSE_ARGV 4 arg "" "TARGET" "")
    if(NOT arg_TARGET)
      message(FATAL_ERROR "tracemark_dependency(${folder} ... PACKAGE ${name}) names no TARGET")
    endif()
    find_package(${name} ${arg_UNPARSED_ARGUMENTS} REQUIRED GLOBAL)
    set(target ${arg_TARGET})
    list(JOIN arg_UNPARSED_ARGUMENTS " " version)
    set(search "find_dependency(${name} ${version})")
  else()
    message(FATAL_ERROR "tracemark_dependency: ${kind} is neither PKG nor PACKAGE")
  endif()
  target_link_libraries(tracemark_${folder} ${scope} ${target})
  set_property(GLOBAL APPEND PROPERTY TRACEMARK_DEPENDENCY_SEARCHES "${search}")
endfunction()

# Writes the searches of every tracemark_dependency() line, in order, to `file`.
function(tracemark_write_dependencies file)
  get_property(searches GLOBAL PROPERTY TRACEMARK_DEPENDENCY_SEARCHES)
  list(JOIN searches "\n" body)
  file(WRITE ${file} "# Generated from the tracemark_dependency() lines of TracemarkCore/CMakeLists.txt.\n${body}\n")
endfunction()
