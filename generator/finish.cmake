# Moves the generated gribolua unit into place. Without the runtime library
# the open function's gribo_open line is left out.
file(READ ${IN} text)
if(NOT RUNTIME)
  string(REPLACE " gribo_open(gribo_S);\n" "" text "${text}")
endif()
file(WRITE ${OUT} "${text}")
file(REMOVE ${IN})
