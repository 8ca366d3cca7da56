-- Standard number types and enumeration names are numbers both ways.
check("strlen", strlen("hello"), 5)
check("size_t parameter", length_upto("hello", 3), 3)
local cases = {
  {"int8_t", add8(100, 20), 120},
  {"uint8_t", add_u8(200, 50), 250},
  {"int16_t", neg16(300), -300},
  {"uint16_t", twice_u16(30000), 60000},
  {"int32_t", neg32(70000), -70000},
  {"uint32_t", half_u32(4000000000), 2000000000},
  {"int64_t", neg64(5000000000), -5000000000},
  {"uint64_t", twice_u64(4000000000), 8000000000},
  {"ssize_t", minus(12), -12},
  {"ptrdiff_t", distance("hello", "llo"), 2},
  {"intptr_t", add_ip(-5, 3), -2},
  {"uintptr_t", add_uip(5, 3), 8},
  {"unsigned", add_unsigned(4000000000, 1), 4000000001},
  {"signed", add_signed(-4, 1), -3},
  {"enum parameter and result", darker(LIGHT), DARK},
  {"typedef of an enumeration as result", classify(1000), LARGE},
}
local i = 1
while cases[i] do
  check(cases[i][1], cases[i][2], cases[i][3])
  i = i + 1
end
local high, low = split_size(12345)
check("size_t returned values", high .. " " .. low, "12 345")
check("size_t variable", limit, 10)
limit = 20
check("size_t variable set", limit, 20)
check("uint32_t variable", mask, 255)
check("a number type takes no userdata", gribo.type(limit), "number")
