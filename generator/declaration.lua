-- Declarations: parameters, variables and return values.
classDeclaration = {}
