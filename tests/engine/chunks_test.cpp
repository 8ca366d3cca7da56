// lua_dobuffer, lua_dostring, lua_dofile and syntax errors.
#include <cstdio>
#include <cstring>
#include <string>

#include "helpers.h"

using ChunksTest = EngineTest;

// Joins n copies of s; an n of zero gives an empty string.
static std::string repeat(const std::string &s, int n) {
  std::string r;
  for (int i = 0; i < n; i++) r += s;
  return r;
}

// Runs chunks that succeed, fail to compile or fail while running, and checks the status and how
// many values are left; a failed chunk leaves none. A first line that starts with # is skipped.
TEST_F(ChunksTest, StatusesAndResults) {
  struct {
    const char *code;
    int status, results;
  } cases[] = {{"return 1, 2, 3", 0, 3},        {"x = 1", 0, 0}, {"x = = 1", LUA_ERRSYNTAX, 0},
               {"x = nil .. 1", LUA_ERRRUN, 0}, {"", 0, 0},      {"#!/bin/lua\nreturn 1", 0, 1}};
  for (auto c : cases) {
    EXPECT_EQ(lua_dostring(L, c.code), c.status) << c.code;
    EXPECT_EQ(lua_gettop(L), c.results) << c.code;
    lua_settop(L, 0);
  }
}

// The messages end with the last token read, its line and the chunk name. The first character of
// the name picks the form: "=b" is shown as b, "@t4.lua" as file `t4.lua', and a plain name is
// quoted as a string.
TEST_F(ChunksTest, SyntaxErrorMessages) {
  struct {
    const char *code, *name, *message;
  } cases[] = {
      {"x = ", "=b", "<expression> expected;\n  last token read: `<eof>' at line 1 in b"},
      {"if x then\n\n\n", "@t4.lua",
       "`end' expected (to close `if' at line 1);\n  last token read: `<eof>' at line 4 in file `t4.lua'"},
      {"x = 'a' 'b'", "named",
       "<statement> expected;\n  last token read: `'b'' at line 1 in string \"named\""},
      {"x = 1..2", "=c",
       "ambiguous syntax (decimal point x string concatenation);\n  last token read: `1..' at line 1 in c"},
      {"x = 3e", "=c", "malformed number;\n  last token read: `3e' at line 1 in c"},
      {"x = 'abc", "=c", "unfinished string;\n  last token read: `'abc' at line 1 in c"},
      {"x = [[abc", "=c", "unfinished long string;\n  last token read: `[[abc' at line 1 in c"},
      {"x = '\\300'", "=c", "escape sequence too large;\n  last token read: `'' at line 1 in c"},
      {"x = \x01", "=c", "invalid control char;\n  last token read: `0x01' at line 1 in c"},
      {"$x", "=c",
       "unexpected `$' (pragmas are no longer supported);\n  last token read: `$' at line 1 in c"},
      {"break", "=c", "no loop to break;\n  last token read: `break' at line 1 in c"},
      {"local x; function f() return x end", "=c",
       "cannot access a variable in outer scope;\n  last token read: `x' at line 1 in c"},
      {"x = %y", "=c", "cannot access upvalue in main;\n  last token read: `y' at line 1 in c"},
      {"x = {1; 2}", "=c", "invalid constructor syntax;\n  last token read: `}' at line 1 in c"},
      {"return 1 x = 2", "=c", "<eof> expected;\n  last token read: `x' at line 1 in c"},
  };
  for (auto c : cases) {
    // The length is passed separately; strlen will do, since no chunk here contains a zero byte.
    EXPECT_EQ(lua_dobuffer(L, c.code, strlen(c.code), c.name), LUA_ERRSYNTAX) << c.code;
    EXPECT_EQ(last_error(), c.message) << c.code;
  }
}

// Long names are shortened to fit the message. A file path loses its start, because the end tells
// files apart, while source text keeps its start, up to the first line break, and gains dots.
TEST_F(ChunksTest, ChunkNamesInMessages) {
  // These strings need names of their own: the table below holds their c_str() pointers, which
  // must stay valid until the loop ends.
  std::string longfile = "@" + std::string(80, 'f') + ".lua";
  std::string longtext = "x = = " + std::string(100, 'y');
  struct {
    const char *code, *name, *shown;
  } cases[] = {
      {"x = =", nullptr, "string \"?\""},
      {"x = =", "=verbatim name", "verbatim name"},
      {longtext.c_str(), nullptr,
       "string \"x = = yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...\""},
      {"x = =\nmore", nullptr, "string \"x = =...\""},
      {"x = =", longfile.c_str(),
       "file `...fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff.lua'"},
  };
  for (auto c : cases) {
    // A null name in the table means that the code serves as its own chunk name. The first case is
    // the exception: it is recognised by its expected text and passes a real null pointer.
    const char *name = c.name ? c.name : c.code;
    if (std::string(c.shown) == "string \"?\"") name = nullptr;
    lua_dobuffer(L, c.code, strlen(c.code), name);
    std::string msg = last_error();
    std::string tail = std::string(" in ") + c.shown;
    // Stops the test when the message is too short, since the subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(msg.size(), tail.size());
    EXPECT_EQ(msg.substr(msg.size() - tail.size()), tail) << msg;
  }
}

// The whole chunk is compiled before any of it runs, so the valid first line must not set ran.
TEST_F(ChunksTest, NothingRunsWhenTheChunkFailsToCompile) {
  EXPECT_EQ(lua_dostring(L, "ran = 1\nx = = 2"), LUA_ERRSYNTAX);
  EXPECT_EQ(eval("return ran"), "nil");
}

// A buffer that opens with the escape byte and Lua counts as pre-compiled and ends in a syntax
// error that says so.
TEST_F(ChunksTest, PrecompiledChunksAreRefusedCleanly) {
  const char bin[] = "\033Lua\x40\x01garbage";
  // sizeof counts the closing zero byte, which is not part of the chunk.
  EXPECT_EQ(lua_dobuffer(L, bin, sizeof bin - 1, "=bin"), LUA_ERRSYNTAX);
  EXPECT_NE(last_error().find("pre-compiled"), std::string::npos);
  EXPECT_EQ(lua_dobuffer(L, "", 0, "=empty"), 0) << "an empty buffer is an empty chunk";
}

// Takes lua_dofile through a file that cannot be opened, a script that fails while running and a
// script that returns two values.
TEST_F(ChunksTest, Dofile) {
  EXPECT_EQ(lua_dofile(L, "/nonexistent/dir/x.lua"), LUA_ERRFILE);
  char path[] = "/tmp/engine_chunk_XXXXXX";
  // mkstemp writes the unique name into path, which is why path is an array and not a pointer to a
  // literal.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE *f = fdopen(fd, "w");
  fputs("#!/usr/bin/lua\nlocal t = nil\nreturn t.x\n", f);
  // Closes the descriptor from mkstemp as well, and flushes the text so that lua_dofile can read
  // it.
  fclose(f);
  EXPECT_EQ(lua_dofile(L, path), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "attempt to index local `t' (a nil value)");
  // Mode "w" empties the file first, so nothing of the failing script is left.
  f = fopen(path, "w");
  fputs("return 'from file', 2", f);
  fclose(f);
  EXPECT_EQ(lua_dofile(L, path), 0);
  EXPECT_EQ(lua_gettop(L), 2);
  EXPECT_STREQ(lua_tostring(L, 1), "from file");
  remove(path);
}

// Expressions 5000 levels or links long must end in an ordinary syntax error instead of
// overrunning the C stack. The forms are parentheses, tables, two unary operators, the
// right-associative ^ and calls on call results.
TEST_F(ChunksTest, DeepNestingIsALimitNotACrash) {
  struct {
    std::string code;
    const char *message;
  } cases[] = {
      {"x = " + std::string(5000, '(') + "1" + std::string(5000, ')'), "function or expression too complex"},
      {"x = " + std::string(5000, '{') + std::string(5000, '}'), "function or expression too complex"},
      {"x = " + repeat("- ", 5000) + "1", "function or expression too complex"},
      {"x = " + repeat("not ", 5000) + "1", "function or expression too complex"},
      {"x = 2" + repeat(" ^ 2", 5000), "function or expression too complex"},
      {"x = f" + repeat("()", 5000), "function or expression too complex"},
  };
  for (auto &c : cases) {
    EXPECT_EQ(lua_dobuffer(L, c.code.c_str(), c.code.size(), "=deep"), LUA_ERRSYNTAX);
    // Compares the start alone, since the message goes on with the last token and the line.
    EXPECT_EQ(last_error().substr(0, strlen(c.message)), c.message);
  }
  // Nested blocks and nested functions are limited too; for these the status is checked and not
  // the text.
  std::string blocks;
  for (int i = 0; i < 5000; i++) blocks += "do ";
  for (int i = 0; i < 5000; i++) blocks += "end ";
  EXPECT_EQ(lua_dobuffer(L, blocks.c_str(), blocks.size(), "=deep"), LUA_ERRSYNTAX);
  std::string funcs = "x = ";
  for (int i = 0; i < 3000; i++) funcs += "function() return ";
  EXPECT_EQ(lua_dobuffer(L, funcs.c_str(), funcs.size(), "=deep"), LUA_ERRSYNTAX);
}

// Machine-made code writes long flat chains: they are loops in the
// compiler, limited by memory only.
TEST_F(ChunksTest, FlatChainsHaveNoLimit) {
  // The results are chosen so that a lost or doubled step shows. Adding 1 to 0 a hundred thousand
  // times gives 100000, and 'a' with 100000 more joined on has length 100001. A comparison that
  // holds yields 1, so the == chain stays true to its end, and t.t is t itself, so any number of
  // steps arrives back at t.
  struct {
    std::string code;
    const char *result;
  } cases[] = {
      {"return 0" + repeat(" + 1", 100000), "100000"},
      {"return 100000" + repeat(" - 1", 100000), "0"},
      {"local x = 2 return 1" + repeat(" * x / x", 50000), "1"},
      {"return nil" + repeat(" or nil", 100000) + " or 'last'", "last"},
      {"return 1" + repeat(" and 1", 100000) + " and 'last'", "last"},
      {"if 1" + repeat(" and 1", 100000) + " then return 'all' end", "all"},
      {"if nil" + repeat(" or nil", 100000) + " then return 1 else return 'none' end", "none"},
      {"return strlen('a'" + repeat(" .. 'a'", 100000) + ")", "100001"},
      {"return 1" + repeat(" == 1", 100000), "1"},
      {"t = {} t.t = t return t" + repeat(".t", 100000) + " == t", "1"},
  };
  // Lets the long concatenation return its length instead of the whole string.
  lua_register(L, "strlen", [](lua_State *S) -> int {
    lua_pushnumber(S, double(lua_strlen(S, 1)));
    return 1;
  });
  // numbers and strings joined across the steps of a long chain
  std::string numbers = "return 1", joined = "1";
  for (int i = 2; i <= 300; i++) {
    // Odd numbers are written bare and even ones in quotes, which gives 1 .. '2' .. 3 .. '4' and
    // so on, with 1234... as the expected text. The spaces matter: 1..2 without them is a syntax
    // error.
    numbers += (i % 2 ? " .. " : " .. '") + std::to_string(i) + (i % 2 ? "" : "'");
    joined += std::to_string(i);
  }
  // A failed chunk leaves nothing to read at -1, so the test has to stop here.
  ASSERT_EQ(lua_dobuffer(L, numbers.c_str(), numbers.size(), "=flat"), 0) << last_error();
  EXPECT_EQ(lua_tostring(L, -1), joined);
  lua_settop(L, 0);
  for (auto &c : cases) {
    // Failure output shows the first 40 characters, as some chunks run to hundreds of thousands.
    ASSERT_EQ(lua_dobuffer(L, c.code.c_str(), c.code.size(), "=flat"), 0)
        << c.code.substr(0, 40) << ": " << last_error();
    EXPECT_STREQ(lua_tostring(L, -1), c.result) << c.code.substr(0, 40);
    lua_settop(L, 0);
  }
}

// Goes past the limit on local variables, then compiles long chains and a wide assignment that
// must stay within the registers.
TEST_F(ChunksTest, RegisterAndLocalLimits) {
  std::string locals;
  // 201 declarations, one more than the limit allows.
  for (int i = 0; i < 201; i++) locals += "local v" + std::to_string(i) + " ";
  EXPECT_EQ(lua_dostring(L, locals.c_str()), LUA_ERRSYNTAX);
  // 36 is the length of the expected text; what follows it is not compared.
  EXPECT_EQ(last_error().substr(0, 36), "too many local variables (limit=200)");
  // With 900 operands the chain can work only if registers are reused along the way.
  EXPECT_EQ(eval(("x = 0" + repeat(" + 1", 900) + " return x").c_str()), "900");
  EXPECT_EQ(eval(("return nil" + repeat(" or nil", 900) + " or 'last'").c_str()), "last");
  std::string names = "a0";
  // a0 and a1 to a253 make 254 targets for a single value: a0 gets 1 and the others nil.
  for (int i = 1; i < 254; i++) names += ", a" + std::to_string(i);
  EXPECT_EQ(lua_dostring(L, (names + " = 1").c_str()), 0) << last_error();
}
