-- Scoped enumerations: constants under the enumeration's name (in the
-- globals, a module or a class table), valued by the C++ compiler; their
-- type is a number, as that of an enumeration declared in a class is.

local constants = {
  {"top level", Color.Red, 0}, {"explicit value", Color.Green, 4}, {"after it", Color.Blue, 5},
  {"renamed enumeration", mode.Off, 0}, {"renamed constant", mode.on, 200},
  {"in a class", Lamp.State.Lit, 2}, {"in a module", paint.Color.Blue, 5},
  {"plain enumeration", DARK, 1},
}
for i = 1, getn(constants) do
  check("scoped constant " .. constants[i][1], constants[i][2], constants[i][3])
end
check("no global of a scoped constant", Red, nil)
check("no global under the C name of a renamed enumeration", Mode, nil)

check("parameter and result", next_color(Color.Red), Color.Green)
check("value passed", color_value(Color.Blue), 5)
check("underlying type", toggle(mode.Off), 200)
check("function after an enumeration", darker(LIGHT), DARK)
check_fails("a value outside the underlying type", "x = toggle(256)",
            "error in function 'toggle'.\n     argument #1 is 'number 256'; 'number in 0..255' expected.\n")

local lamp = Lamp:new()
gribo.takeownership(lamp)
check("member of a scoped type", lamp.state, Lamp.State.Dark)
check("method result", lamp:flip(), Lamp.State.Lit)
check("plain enumeration of a class", lamp:grow(Lamp.SMALL), Lamp.LARGE)
lamp.size = Lamp.SMALL
check("member of a plain enumeration of a class", lamp.size, 0)
lamp.color = Color.Blue
check("member write", lamp.color, 5)
check("module variable", paint.current, paint.Color.Blue)
paint.current = paint.Color.Red
check("module variable write", paint.current, 0)
