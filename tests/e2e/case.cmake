# gribo_e2e_case(<name> <source dir> <test prefix>)
#
# <source dir> holds <name>.pkg, the code it binds (<name>.h, with <name>.c or
# <name>.cpp when the header does not define everything itself) and a script
# <name>.lua with its checks. The tool writes the binding, which is compiled
# as C99 (plain C cases) and as C++, without warnings, linked with the
# runtime library and Lua into the end-to-end host, opened in a fresh state
# and run. Tests are named <test prefix>.<name>.c and .cxx; the C++ binding
# runs once more as <test prefix>.<name>.gcstress with a collection at every
# allocation check point.
set(GRIBO_E2E_DIR ${CMAKE_CURRENT_LIST_DIR})
# The tool leaves its state open at exit by design: no leak check for it.
set(GRIBO_E2E_RUN ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:gribo>)

function(gribo_e2e_case name src prefix)
  string(REPLACE "." "_" target_prefix ${prefix})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  file(MAKE_DIRECTORY ${out})
  add_custom_command(
    OUTPUT ${out}/bind.c ${out}/bind.cpp
    COMMAND ${GRIBO_E2E_RUN} -o ${out}/bind.c ${name}.pkg
    COMMAND ${CMAKE_COMMAND} -E copy ${out}/bind.c ${out}/bind.cpp
    WORKING_DIRECTORY ${src}
    DEPENDS gribo ${src}/${name}.pkg
    COMMENT "${prefix}: binding of ${name}"
    VERBATIM)
  # The one owner of the binding: both variants wait for it, so parallel
  # builds never run the command twice at once.
  set(binding ${target_prefix}_${name}_bind)
  add_custom_target(${binding} DEPENDS ${out}/bind.c ${out}/bind.cpp)
  set(variants cxx)
  set(code_c "")
  set(code_cxx "")
  if(EXISTS ${src}/${name}.cpp)
    set(code_cxx ${src}/${name}.cpp)
  else()
    list(APPEND variants c)
    if(EXISTS ${src}/${name}.c)
      set(code_c ${src}/${name}.c)
      configure_file(${code_c} ${out}/${name}_code.cpp COPYONLY)
      set(code_cxx ${out}/${name}_code.cpp)
    endif()
  endif()
  configure_file(${GRIBO_E2E_DIR}/host.c ${out}/host.cpp COPYONLY)

  foreach(lang ${variants})
    set(target ${target_prefix}_${name}_${lang})
    if(lang STREQUAL "c")
      add_executable(${target} ${GRIBO_E2E_DIR}/host.c ${out}/bind.c ${code_c})
    else()
      add_executable(${target} ${out}/host.cpp ${out}/bind.cpp ${code_cxx})
    endif()
    add_dependencies(${target} ${binding})
    target_include_directories(${target} PRIVATE ${src})
    target_compile_definitions(${target} PRIVATE
      E2E_OPEN=gribo_${name}_open E2E_CLOSE=gribo_${name}_close)
    target_compile_options(${target} PRIVATE -Werror)
    set_target_properties(${target} PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF
      RUNTIME_OUTPUT_DIRECTORY ${out})
    target_link_libraries(${target} PRIVATE gribo_runtime gribo_lua_libs)
    add_test(NAME ${prefix}.${name}.${lang}
      COMMAND ${target} ${name}.${lang} ${GRIBO_E2E_DIR}/prelude.lua ${src}/${name}.lua
      WORKING_DIRECTORY ${src})
    if(lang STREQUAL "cxx")
      add_test(NAME ${prefix}.${name}.gcstress
        COMMAND ${CMAKE_COMMAND} -E env E2E_GC_STRESS=1
          $<TARGET_FILE:${target}> ${name}.gcstress ${GRIBO_E2E_DIR}/prelude.lua ${src}/${name}.lua
        WORKING_DIRECTORY ${src})
    endif()
  endforeach()
endfunction()
