-- Variables: get and set functions and their registration.
classVariable = {}
