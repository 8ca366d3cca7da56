// Wrapper lines that decide how a binding behaves: overload fall-back past
// a hundred overloads, tags of types from typedefs, integer and dimension
// tests.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tool.h"

namespace {

// The binding of pkg (package geom), which must be written without errors.
std::string binding(const std::string &pkg) {
  Scratch s;
  s.write("a.pkg", pkg);
  Result r = s.run({"-n", "geom", "a.pkg"});
  EXPECT_EQ(r.err, "") << pkg;
  return r.out;
}

TEST(Wrappers, OverloadsPastAHundredFallBackInTurn) {
  std::string pkg;
  for (int i = 0; i < 102; i++) pkg += "int f (int a" + std::to_string(i) + ");\n";
  std::string out = binding(pkg);
  for (const char *line : {"static int griboI_geom_f100(lua_State* gribo_S)\n",
                           "static int griboI_geom_f101(lua_State* gribo_S)\n",
                           " return griboI_geom_f99(gribo_S);\n", " return griboI_geom_f100(gribo_S);\n"})
    EXPECT_NE(out.find(line), std::string::npos) << "missing " << line;
  size_t raises = 0;
  for (size_t p = 0;
       (p = out.find("gribo_error(gribo_S,\"#ferror in function 'f'.\");", p)) != std::string::npos; p++)
    raises++;
  EXPECT_EQ(raises, 1u) << "only the first overload raises";
}

TEST(Wrappers, TestsFollowTheTypeBehindATypedef) {
  const struct {
    const char *pkg;
    const char *line;
  } cases[] = {
      {"struct Point { double x; };\ntypedef const Point CPoint;\ndouble px (CPoint* p);\n",
       " !gribo_istype(gribo_S,1,gribo_tag(gribo_S,\"const Point\"),0) ||\n"},
      {"typedef unsigned char byte;\nbyte low (byte b);\n",
       " !gribo_isinteger(gribo_S,1,GRIBO_INTTYPE(unsigned char),0) ||\n"},
      {"long long big (unsigned long long u, short s, double d);\n",
       " !gribo_isinteger(gribo_S,1,GRIBO_INTTYPE(unsigned long long),0) ||\n"
       " !gribo_isinteger(gribo_S,2,GRIBO_INTTYPE(short),0) ||\n"
       " !gribo_istype(gribo_S,3,LUA_TNUMBER,0) ||\n"},
  };
  for (const auto &c : cases) EXPECT_NE(binding(c.pkg).find(c.line), std::string::npos) << c.pkg;
}

// What an integer type's name tests is remembered per scope: a module's
// typedef of the name, and the outer one again after the module.
TEST(Wrappers, IntegerTestsFollowTheTypedefInScope) {
  std::string out = binding(
      "typedef short T;\nint f (T a);\nmodule m {\n typedef long T;\n int g (T a, unsigned T b);\n}\n"
      "int h (T a, unsigned T b);\n");
  size_t p = 0;
  for (const char *text : {"griboI_geom_f00(", "GRIBO_INTTYPE(short),0)", "griboI_geom_m_g00(",
                           "GRIBO_INTTYPE(long),0)", "GRIBO_INTTYPE(unsigned long),0)", "griboI_geom_h00(",
                           "GRIBO_INTTYPE(short),0)", "GRIBO_INTTYPE(unsigned short),0)"}) {
    p = out.find(text, p);
    ASSERT_NE(p, std::string::npos) << "missing, in order: " << text << "\n" << out;
  }
}

// A typedef may take a standard number type's name: from there on, in its
// scope, the name stands for what the typedef names.
TEST(Wrappers, ATypedefTakesAStandardTypesName) {
  std::string out = binding(
      "int a (intptr_t h);\ntypedef struct Handle intptr_t;\nint b (intptr_t h);\n"
      "module m {\n typedef double size_t;\n int c (size_t s);\n}\nint d (size_t s);\n");
  size_t p = 0;
  for (const char *text :
       {"griboI_geom_a00(", "GRIBO_INTTYPE(intptr_t),0)", "griboI_geom_b00(",
        "gribo_isobject(gribo_S,1,gribo_tag(gribo_S,\"Handle\"),0)", "griboI_geom_m_c00(",
        "gribo_istype(gribo_S,1,LUA_TNUMBER,0)", "griboI_geom_d00(", "GRIBO_INTTYPE(size_t),0)"}) {
    p = out.find(text, p);
    ASSERT_NE(p, std::string::npos) << "missing, in order: " << text << "\n" << out;
  }
}

// The wrapper of function name in a binding, its invented names without
// their numbers.
std::string wrapper(const std::string &out, const std::string &name) {
  size_t b = out.find("/* function: " + name + " */");
  if (b == std::string::npos) return "";
  std::string body = out.substr(b, out.find("\n}\n", b) - b);
  const std::string mark = "gribo_var_";
  for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at)) {
    at += mark.size();
    size_t end = at;
    while (end < body.size() && isdigit((unsigned char)body[end])) end++;
    body.erase(at, end - at);
  }
  return body;
}

// A parameter's text met again parses as it would the first time, also
// after its name became a user type or a typedef, or in another scope:
// k's wrapper is the same with and without the uses of "A b" before it.
TEST(Wrappers, RepeatedParametersFollowWhatTheirNamesBecame) {
  const struct {
    const char *before, *between;
  } cases[] = {
      {"typedef struct A A;\n", "int h (b* p);\n"},
      {"typedef struct A A;\n", "typedef int b;\n"},
      {"typedef struct A A;\nmodule m {\n int h (b* p);\n", "}\n"},
      {"typedef struct A A;\nmodule m {\n typedef double b;\n", "}\n"},
  };
  for (const auto &c : cases) {
    std::string uses = "int f (A b);\nint g (A b);\n", tail = "int k (A b);\n";
    std::string fresh = wrapper(binding(std::string(c.before) + c.between + tail), "k");
    std::string again = wrapper(binding(std::string(c.before) + uses + c.between + uses + tail), "k");
    ASSERT_NE(fresh, "") << c.between;
    EXPECT_EQ(again, fresh) << c.before << c.between;
  }
}

// The texts of a declaration met again are those it gets the first time,
// also once its type has become a typedef, in another scope, at another
// stack position (a method's), or as the return type: k's wrapper is the
// same with and without the uses before it.
TEST(Wrappers, RepeatedDeclarationsFollowTheirTypesAndPlaces) {
  const struct {
    const char *between;
  } cases[] = {
      {"typedef unsigned short T;\n"},
      {"typedef struct S T;\n"},
      {"module m {\n typedef double T;\n T h (T a, const T* b, T& c);\n}\n"},
      {"class C {\n T h (T a, const T* b, T& c);\n};\n"},
      {"T* h (T a, const T b, T* c);\n"},
  };
  for (const auto &c : cases) {
    std::string uses = "T f (int x, T a, const T* b, T& c);\nT g (T a, const T* b, T& c);\n";
    std::string tail = "T k (T a, const T* b, T& c);\n";
    std::string fresh = wrapper(binding(std::string(c.between) + tail), "k");
    std::string again = wrapper(binding(uses + c.between + uses + tail), "k");
    ASSERT_NE(fresh, "") << c.between;
    EXPECT_EQ(again, fresh) << c.between;
  }
}

// Each unnamed parameter gets a name of its own, in the order met, also in
// a list that repeats.
TEST(Wrappers, UnnamedParametersOfARepeatedListGetNewNames) {
  std::string out = binding("typedef struct A A;\nint f (A, int);\nint g (A, int);\nint h (A, int);\n");
  size_t p = 0;
  for (const char *text : {"griboI_geom_f00(", "gribo_var_1", "gribo_var_2", "griboI_geom_g00(",
                           "gribo_var_3", "gribo_var_4", "griboI_geom_h00(", "gribo_var_5", "gribo_var_6"}) {
    p = out.find(text, p);
    ASSERT_NE(p, std::string::npos) << "missing, in order: " << text << "\n" << out;
  }
}

// A parameter's text may be any name, also one that the bookkeeping of
// remembered texts could take for its own ("n").
TEST(Wrappers, ATypeNameAloneRepeatsAsAParameter) {
  std::string fresh = wrapper(binding("typedef int n;\nint h (n, n);\n"), "h");
  std::string again =
      wrapper(binding("typedef int n;\nint f (n, n);\nint g (n, n, n);\nint h (n, n);\n"), "h");
  ASSERT_NE(fresh, "");
  EXPECT_EQ(again, fresh);
}

}  // namespace
