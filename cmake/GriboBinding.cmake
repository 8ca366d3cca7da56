# The CMake functions of a project that binds its code with gribo; defined
# by find_package(gribo CONFIG) and by add_subdirectory(<gribo source>).
#
# gribo_add_binding(<target> PACKAGE <file.pkg> [NAME <name>]
#                   [LANGUAGE C|CXX] [HEADER <file.h>])
#   A static library <target> holding the binding of the package: the tool
#   runs at build time, again whenever the package or a file that it
#   includes changes. Linking <target> gives a host the include directories
#   of lua.h, lualib.h and gribo.h and the runtime, the engine and its
#   standard libraries. NAME is the package name (default: the file name up
#   to its first dot); LANGUAGE how the binding is compiled (default C++
#   when the project enables it, else C). The tool also writes the header
#   declaring the open and close functions (with C linkage, whatever the
#   binding is compiled as): HEADER names it (default <name>_bind.h;
#   relative names are in the binding's own folder of the binary folder,
#   <target>.gribo), and its folder becomes an include directory of
#   <target>, so that no other file of the binary folder is found through it.
#
# gribo_add_interpreter(<name> BINDINGS <target>...)
#   The stand-alone interpreter (command line of `lua') with the bindings of
#   the given gribo_add_binding targets opened.

# The functions keep these policies whatever the including project sets.
cmake_policy(PUSH)
cmake_policy(VERSION 3.16)

set_property(GLOBAL PROPERTY GRIBO_CHECK_UNIT ${CMAKE_CURRENT_LIST_DIR}/GriboCheckUnit.cmake)

# The files a package reads: the package and, recursively, the files named
# by its "$<file>" lines, and the headers named by "${file}" lines. Names
# are relative to the folder the tool runs in (the package's folder).
function(_gribo_package_files out package dir)
  set(files ${package})
  set(queue ${package})
  while(queue)
    list(GET queue 0 file)
    list(REMOVE_AT queue 0)
    file(STRINGS ${file} lines REGEX "^[ \t]*[$][<{]")
    foreach(line ${lines})
      if(line MATCHES "^[ \t]*[$]<(.*)>[ \t\r]*$")
        set(whole ON)
      elseif(line MATCHES "^[ \t]*[$][{](.*)[}][ \t\r]*$")
        set(whole OFF)
      else()
        continue()
      endif()
      get_filename_component(name "${CMAKE_MATCH_1}" ABSOLUTE BASE_DIR ${dir})
      if(EXISTS ${name} AND NOT IS_DIRECTORY ${name} AND NOT name IN_LIST files)
        list(APPEND files ${name})
        if(whole)
          list(APPEND queue ${name})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(gribo_add_binding target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PACKAGE;NAME;LANGUAGE;HEADER" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gribo_add_binding(${target}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_PACKAGE)
    message(FATAL_ERROR "gribo_add_binding(${target}): PACKAGE <file.pkg> is required")
  endif()
  get_filename_component(package ${arg_PACKAGE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT EXISTS ${package})
    message(FATAL_ERROR "gribo_add_binding(${target}): no package file ${package}")
  endif()
  get_filename_component(dir ${package} DIRECTORY)
  set(name ${arg_NAME})
  if(NOT name)
    get_filename_component(name ${package} NAME_WE)
  endif()
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "gribo_add_binding(${target}): the package name '${name}' is not a C name (give NAME)")
  endif()
  set(language ${arg_LANGUAGE})
  if(NOT language)
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    if(CXX IN_LIST languages)
      set(language CXX)
    else()
      set(language C)
    endif()
  endif()
  if(language STREQUAL "C")
    set(extension c)
  elseif(language STREQUAL "CXX")
    set(extension cpp)
  else()
    message(FATAL_ERROR "gribo_add_binding(${target}): LANGUAGE is C or CXX, not '${language}'")
  endif()

  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.gribo)
  set(source ${out}/${name}_bind.${extension})
  set(outputs ${source})
  set(header ${arg_HEADER})
  if(NOT header)
    set(header ${name}_bind.h)
  endif()
  get_filename_component(header ${header} ABSOLUTE BASE_DIR ${out})
  get_filename_component(header_dir ${header} DIRECTORY)
  list(APPEND outputs ${header})
  set(options -n ${name} -o ${source} -H ${header})

  # The tool: built here (add_subdirectory) or installed.
  get_target_property(tool gribo::gribo ALIASED_TARGET)
  if(NOT tool)
    set(tool gribo::gribo)
  endif()
  set(run $<TARGET_FILE:${tool}>)
  if(GRIBO_SANITIZE AND TARGET gribo_runtime)
    # the tool leaves its state open at exit by design
    set(run ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${run})
  endif()

  get_property(check GLOBAL PROPERTY GRIBO_CHECK_UNIT)
  _gribo_package_files(inputs ${package} ${dir})
  # A new inclusion line in any of the packages is seen at the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${inputs})
  # No stale binding survives a failed run, and a run that wrote no
  # complete binding fails the build.
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out} ${header_dir}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${outputs}
    COMMAND ${run} ${options} ${package}
    COMMAND ${CMAKE_COMMAND} -DUNIT=${source} -DNAME=${name} -P ${check}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${tool} ${inputs} ${check}
    COMMENT "gribo: binding of ${name}"
    VERBATIM)
  add_library(${target} STATIC ${outputs})
  target_include_directories(${target} PRIVATE ${dir})
  target_include_directories(${target} PUBLIC ${header_dir})
  target_link_libraries(${target} PUBLIC gribo::runtime gribo::lua)
  set_target_properties(${target} PROPERTIES
    GRIBO_PACKAGE_NAME ${name} GRIBO_LANGUAGE ${language} GRIBO_HEADER ${header})
endfunction()

function(gribo_add_interpreter name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "BINDINGS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_BINDINGS)
    message(FATAL_ERROR "gribo_add_interpreter(${name}): usage: gribo_add_interpreter(<name> BINDINGS <target>...)")
  endif()
  set(cxx OFF)
  foreach(binding ${arg_BINDINGS})
    if(NOT TARGET ${binding})
      message(FATAL_ERROR "gribo_add_interpreter(${name}): no target ${binding}")
    endif()
    get_target_property(language ${binding} GRIBO_LANGUAGE)
    if(NOT language)
      message(FATAL_ERROR "gribo_add_interpreter(${name}): ${binding} was not made by gribo_add_binding")
    endif()
    if(language STREQUAL "CXX")
      set(cxx ON)
    endif()
  endforeach()
  set(headers "")
  set(calls "")
  foreach(binding ${arg_BINDINGS})
    get_target_property(package ${binding} GRIBO_PACKAGE_NAME)
    get_target_property(header ${binding} GRIBO_HEADER)
    string(APPEND headers "#include \"${header}\"\n")
    string(APPEND calls "  gribo_${package}_open(L);\n")
  endforeach()
  # a C++ main when a binding is C++, so that the C++ library is linked
  if(cxx)
    set(main ${CMAKE_CURRENT_BINARY_DIR}/${name}.gribo/main.cpp)
  else()
    set(main ${CMAKE_CURRENT_BINARY_DIR}/${name}.gribo/main.c)
  endif()
  file(GENERATE OUTPUT ${main} CONTENT
"/* The interpreter ${name}: the stand-alone interpreter with bindings opened. */
#include \"lualib.h\"
${headers}
static void open_bindings (lua_State* L)
{
${calls}}

int main (int argc, char* argv[])
{
  return lua_standalone(argc, argv, open_bindings);
}
")
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${arg_BINDINGS} gribo::interpreter)
endfunction()

cmake_policy(POP)
