# cmake -DUNIT=<file> -DNAME=<package> -P GriboCheckUnit.cmake
# Fails unless UNIT is a complete generated unit: its open function and the
# close function that ends every binding.
if(NOT EXISTS "${UNIT}")
  message(FATAL_ERROR "${UNIT}: the generator wrote no unit")
endif()
file(READ "${UNIT}" text)
foreach(head "int gribo_${NAME}_open (lua_State* gribo_S)\n{"
             "void gribo_${NAME}_close (lua_State* gribo_S)\n{")
  string(FIND "${text}" "${head}" at)
  if(at LESS 0)
    string(REPLACE "\n{" "" shown "${head}")
    message(FATAL_ERROR "${UNIT}: the generated unit lacks '${shown}'")
  endif()
endforeach()
