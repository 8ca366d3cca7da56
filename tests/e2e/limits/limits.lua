-- Numbers that do not fit integer parameters, setters and indexes; variable
-- dimensions; copies of strings held by char* variables; opening twice.
function f_error (name, narg, provided, expected)
  return format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
                name, narg, provided, expected)
end
function v_error (provided, expected)
  return format("invalid type in variable assignment.\n     value is '%s'; '%s' expected.\n",
                provided, expected)
end

local NAN, INF = 0/0, 1/0
local INT = "number in -2147483648..2147483647"
local fits = {
  {take_int, 2147483647, 2147483647}, {take_int, -2147483648, -2147483648},
  {take_int, 2.9, 2}, {take_int, -2.9, -2}, {take_int, 2147483647.5, 2147483647},
  {take_schar, 127, 127}, {take_schar, -128, -128},
  {take_uchar, 255, 255}, {take_uchar, -0.5, 0},
  {take_short, -32768, -32768}, {take_uint, 4294967295, 4294967295},
  {take_long, -9223372036854775808, -9223372036854775808}, {take_long, 4611686018427387904, 4611686018427387904},
  {take_ulong, 18446744073709549568, 18446744073709549568},
  {take_double, 1e300, 1e300},
}
for i = 1, getn(fits) do
  local c = fits[i]
  check("fits, case " .. i, c[1](c[2]), c[3])
end

local refused = {
  {"take_int", 1e300, "1e+300", INT}, {"take_int", -1e300, "-1e+300", INT},
  {"take_int", 2147483648, "2147483648", INT}, {"take_int", -2147483649, "-2147483649", INT},
  {"take_int", NAN, "nan", INT}, {"take_int", INF, "inf", INT}, {"take_int", -INF, "-inf", INT},
  {"take_schar", 128, "128", "number in -128..127"},
  {"take_uchar", 256, "256", "number in 0..255"}, {"take_uchar", -1, "-1", "number in 0..255"},
  {"take_short", 32768, "32768", "number in -32768..32767"},
  {"take_uint", 4294967296, "4294967296", "number in 0..4294967295"},
  {"take_long", 9223372036854775808, "9.2233720368548e+18", "number in -9223372036854775808..9223372036854775807"},
  {"take_ulong", 18446744073709551616, "1.844674407371e+19", "number in 0..18446744073709551615"},
}
for i = 1, getn(refused) do
  local c = refused[i]
  F, V = getglobal(c[1]), c[2]
  check_fails("refused, case " .. i .. " (" .. c[1] .. ")", "F(V)",
              f_error(c[1], 1, "number " .. c[3], c[4]))
end
check_fails("a string that is no number keeps its message", "take_int('x')",
            f_error("take_int", 1, "string", "number"))

-- setters keep the variable as it was
check_goes_on("setter refuses a number out of range", "counter = 1e300", v_error("number 1e+300", INT))
check("counter unchanged", counter, 7)
check_goes_on("unsigned setter refuses -1", "ucount = -1", v_error("number -1", "number in 0..65535"))
check("ucount unchanged", ucount, 1)
ucount = 65535
check("ucount takes its largest value", ucount, 65535)

-- array elements and indexes
check_fails("array element out of range", "sum3({1, 1e300, 3})",
            f_error("sum3", 1, "array of number 1e+300", "array of " .. INT .. " (dimension=3)"))
check_fails("index out of range of int", "local x = grid[1e300]", "array indexing out of range.")
check_fails("index NaN", "local x = grid[0/0]", "array indexing out of range.")
check_fails("index 2^31", "grid[2147483648] = 1", "array indexing out of range.")
check_fails("element assignment out of range", "grid[1] = 1099511627776",
            format("invalid type in array assignment.\n     value is '%s'; '%s' expected.\n",
                   "number 1099511627776", INT))
check("element unchanged", grid[1], 1)

-- variable dimensions
check("variable dimension", sumn(2, {4, 5}), 9)
check("dimension zero", sumn(0, {}), 0)
local DIM = "array of dimension 0..2147483647"
local dims = {{-1, "-1"}, {NAN, "nan"}, {1e300, "1e+300"}, {2.5, "2.5"}, {2147483648, "2147483648"}}
for i = 1, getn(dims) do
  N = dims[i][1]
  check_fails("dimension refused, case " .. i, "avg(N, {1, 2, 3})",
              f_error("avg", 2, "array of dimension " .. dims[i][2], DIM))
end
check_fails("negative int dimension", "sumn(-1, {})",
            f_error("sumn", 2, "array of dimension -1", DIM))
check("fractional dimension of a double parameter is refused, whole is fine", avg(2, {1, 3}), 2)
check_fails("a Lua error raised by the callee", "fail_after(2, {1, 2})", "callee failed")

-- arrays of const char*
local names = {"ab", 123}
check("fixed array of const char*", total_length(names), 5)
check("a const array is not written back", names[2], 123)
check("variable array of const char*", count_chars(3, {"a", "bb", "ccc"}), 6)

-- a writable char* parameter gets a copy of the text
word = "quiet"
check("the callee wrote its copy", upcase(word), 5)
check("the Lua string is untouched", strbyte(word, 1), strbyte("q"))
check("a number as text", upcase(12), 2)

-- a char* variable holds its own copy of the string
name = strrep("abc", 3) .. "def"
collectgarbage()
check("copy survives a collection", name_length(), 12)
check("read back", name, "abcabcabcdef")
name = "x" .. strrep("y", 100)
collectgarbage()
check("the copy follows the variable", name_seen(), "x" .. strrep("y", 100))
name = nil
check("nil stores a null pointer", name_length(), 0)
check("and reads back as nil", name, nil)
name = 42
check("a number is stored as its text", name, "42")
check_fails("const unsigned int is read-only", "limit = 1",
            "value of const variable cannot be changed")
check("limit unchanged", limit, 40)

-- opening the binding again replaces what it registered
e2e_open()
check("functions after reopening", take_int(5), 5)
check("variables keep their C value", counter, 7)
counter = 8
check("setters after reopening", counter, 8)
check_fails("read-only after reopening", "limit = 1", "value of const variable cannot be changed")
check("string copy after reopening", name, "42")
e2e_open()
collectgarbage()
check("a third opening", grid[4], 4)
