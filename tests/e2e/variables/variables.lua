-- Bound global and module variables, using, and the close function.
v_error = "invalid type in variable assignment.\n     value is '%s'; '%s' expected.\n"
function v_error_of (provided, expected) return format(v_error, provided, expected) end

check("read", scale, 1.5)
scale = 2.5
check("write then read", scale, 2.5)
scale = "4"
check("numeric string written as a number", scale, 4)
check("read-only int", limit, 10)
check("read-only string", title, "gribo")
check_fails("read-only variable", "limit = 1", "value of const variable cannot be changed")
check("read-only variable unchanged", limit, 10)
check_fails("const char* is read-only", "title = 'other'", "value of const variable cannot be changed")
check_goes_on("wrong type: reported, the script goes on", "scale = {}; after_wrong = 1",
              v_error_of("table", "number"))
check("wrong type: the statement after ran", after_wrong, 1)
check("wrong type: the variable kept its value", scale, 4)
check_goes_on("nil is no number", "counter = nil", v_error_of("nil", "number"))
counter = 7
check("int", counter, 7)
counter = 2.9
check("int truncates", counter, 2)
flag = 1
check("bool set", flag, 1)
flag = nil
check("bool cleared", flag, nil)
check("accessor table seen raw", gribo.type(rawget(globals(), "scale")), "generic variable")

-- objects
check("object variable is the C object", point_x(origin), 1)
check("object variable type", gribo.type(origin), "Point")
check("same object on every read", origin, origin)
origin = make_point(8, 9)
check("object assigned by copy", point_x(origin), 8)
check_goes_on("nil refused for an object held by value", "origin = nil", v_error_of("nil", "Point"))
check("object pointer starts null", current, nil)
local p = make_point(5, 6)
current = p
check("object pointer stored", current, p)
check_goes_on("wrong object type", "current = 3", v_error_of("number", "Point"))

-- module variables
check("module read", cfg.level, 3)
cfg.level = 6
check("module write", cfg.level, 6)
check_goes_on("module wrong type", "cfg.level = 'x'; after_module = 1", v_error_of("string", "number"))
check("module wrong type: went on", after_module, 1)
check("module wrong type: kept", cfg.level, 6)
check("module read-only", cfg.version, 4)
cfg.version = 40
check("module read-only: assignment stores a raw field", rawget(cfg, "version"), 40)
check("module read-only: the raw field hides the variable", cfg.version, 40)
check("module member without getter", cfg.nothing, nil)

-- using
gribo.using(cfg)
check("using: module variable as a global", shared, 5)
shared = 50
check("using: writing reaches the variable", cfg.shared, 50)
check("using: raw module field imported", version, 40)
check("using: import table", gribo.type(rawget(globals(), "shared")), "generic indirect")
check("using: no dot fields", rawget(globals(), ".get"), nil)
check_goes_on("using: wrong type through the import", "shared = {}", v_error_of("table", "number"))
cfg.added = 1
check("using: later members are not imported", added, nil)

-- close removes the globals with raw writes, so no setter runs
e2e_close()
check("closed: variable", rawget(globals(), "scale"), nil)
check("closed: read-only variable", rawget(globals(), "limit"), nil)
check("closed: module", cfg, nil)
check("closed: the import keeps the module", shared, 50)
e2e_open()
check("reopened: the C variable kept its value", scale, 4)
check("reopened: object pointer", current, p)
