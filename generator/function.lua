-- Functions: wrappers, overload chain and registration.
classFunction = {}
