// Classes, operators and arrays as the tool writes them: the errors that
// stop a run, and the lines that decide how a binding behaves.
#include <gtest/gtest.h>

#include <vector>

#include "tool.h"

namespace {

// The frame supplies the period and the blank line, so a case passes the bare text: "parse error"
// becomes "** gribo: parse error." between line breaks.
std::string user_error(const std::string &msg) { return "\n** gribo: " + msg + ".\n\n"; }
// Same frame with another prefix. The message may bring a prefix of its own, which is why the
// operator== case reads "gribo internal error: gribo: no support for operator==."
std::string internal_error(const std::string &msg) { return "\n** gribo internal error: " + msg + ".\n\n"; }
// The excerpt of the construct and the line of a.pkg where it starts.
std::string code(const std::string &line, int at) {
  // The excerpt ends in its own line break, and a second one separates it from the position. Lines
  // count from 1, so a member written after "class P" and "{" is reported at a.pkg:3.
  return "Code being processed:\n" + line + "\n\na.pkg:" + std::to_string(at) + "\n";
}

// A case passes when the complete stderr matches, the status is 1 and a.c was not created.
// Internal errors are expected without an excerpt of the code, user errors here with one.
TEST(Objects, ErrorsStopTheRunBeforeAnyOutput) {
  struct {
    const char *pkg;
    std::string err;
  } cases[] = {
      {"class P\n{\n bool operator== (const P& p);\n};\n",
       internal_error("gribo: no support for operator==")},
      {"class P\n{\n P operator() (int i);\n};\n", internal_error("gribo: no support for operator()")},
      {"class P\n{\n P operator[] (const char* key);\n};\n",
       internal_error("operator[] can only be defined for numeric index.")},
      {"class P\n{\n double operator[] ();\n};\n",
       internal_error("operator[] can only be defined for numeric index.")},
      {"P operator+ (const P& p);\n",
       user_error("operator can only be defined as class member") + code("P operator+ (const P& p);", 1)},
      {"module m\n{\n P operator- (const P& p);\n}\n",
       user_error("operator can only be defined as class member") + code("P operator- (const P& p);", 3)},
      {"class P\n{\n P operator+ (const P& p) co;\n};\n",
       user_error("invalid 'const' specification") + code("P operator+ (const P& p) co;", 3)},
      {"class P\n{\n double& operator[] (int i) cons;\n};\n",
       user_error("invalid 'const' specification") + code("double& operator[] (int i) cons;", 3)},
      {"int* v[10];\n",
       user_error("invalid parameter: cannot return an array of values") + code("int* v[10];", 1)},
      {"class P\n{\n double c[2]\n};\n", user_error("parse error") + code("double c[2]", 3)},
      {"int a[];\n", user_error("invalid array: no dimension: a") + code("int a[];", 1)},
      {"int m[2][3];\n",
       user_error("invalid array: only one dimension can be bound: int m[2][3]") + code("int m[2][3];", 1)},
  };
  for (const auto &c : cases) {
    // A new directory for each case keeps an a.c left by one case from failing the next.
    Scratch s;
    s.write("a.pkg", c.pkg);
    Result r = s.run({"-o", "a.c", "a.pkg"});
    EXPECT_EQ(r.err, c.err) << c.pkg;
    EXPECT_FALSE(s.exists("a.c")) << c.pkg;
    EXPECT_EQ(r.status, 1) << c.pkg;
  }
}

// One package and the fragments its binding must and must not hold. The fragments are searched for
// one by one, so order is checked just within a fragment, where adjacent literals join several
// lines into one string.
struct TextCase {
  const char *what;
  const char *pkg;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// Without -o the binding comes on stdout. The name geom, not the a of a.pkg, goes into the
// generated functions, as in griboI_geom_P_operator_get00, so the expected lines depend on it.
void expect_text(const TextCase &c) {
  Scratch s;
  s.write("a.pkg", c.pkg);
  Result r = s.run({"-n", "geom", "a.pkg"});
  EXPECT_EQ(r.err, "") << c.what;
  for (const auto &line : c.present)
    EXPECT_NE(r.out.find(line), std::string::npos) << c.what << ": missing " << line;
  for (const auto &line : c.absent)
    EXPECT_EQ(r.out.find(line), std::string::npos) << c.what << ": unexpected " << line;
}

// The declared result decides the setter: a reference to non-const gets operator_set beside
// operator_get, even when the operator is a const member, while a value or a const reference gets
// operator_get alone. With one index the object is argument 1 and the assigned value argument 3.
TEST(Objects, ElementSetterOnlyForAnAssignableResult) {
  const TextCase cases[] = {
      {"value result of a const operator",
       "class P\n{\n double operator[] (int i) const;\n};\n",
       {" !gribo_istype(gribo_S,1,gribo_tag(gribo_S,\"const P\"),0) ||\n",
        " gribo_function(gribo_S,\"P\",\"operator_get\",griboI_geom_P_operator_get00);\n"},
       {"operator_set"}},
      {"value result", "class P\n{\n double operator[] (int i);\n};\n", {"operator_get00"}, {"operator_set"}},
      {"const reference",
       "class P\n{\n const double& operator[] (int i) const;\n};\n",
       {"  const double griboI_ret = (double)  self->operator[](i);\n"},
       {"operator_set"}},
      {"reference from a const operator",
       "class P\n{\n double& operator[] (int i) const;\n};\n",
       {"static int griboI_geom_P_operator_set00(lua_State* gribo_S)\n{\n if (\n"
        " !gribo_istype(gribo_S,1,gribo_tag(gribo_S,\"const P\"),0) ||\n",
        " self->operator[](i) =  griboI_value;\n"},
       {}},
      {"value after every index",
       "class P\n{\n double& operator[] (int i, int j);\n};\n",
       {" self->operator[](i,j) =  griboI_value;\n"},
       {}},
      {"object element",
       "class P\n{\n P& operator[] (int i);\n};\n",
       {" !gribo_isobject(gribo_S,3,gribo_tag(gribo_S,\"P\"),0) ||\n",
        // held as a pointer: the assignment makes the copy
        "  P* griboI_value = ((P*)  gribo_getusertype(gribo_S,3,0));\n",
        " self->operator[](i) = *griboI_value;\n",
        // the reading method returns a copy
        " griboI_clone = gribo_trycopy(griboI_ret);\n"},
       {}},
  };
  for (const auto &c : cases) expect_text(c);
}

// Overloads are numbered per class and operator from 00, so the second operator+ of P is add01
// while Q starts again at add00. An add01 of Q would mean that the count runs on across classes.
TEST(Objects, OperatorNamesAndOverloads) {
  expect_text(
      {"overloads per class",
       "class P\n{\n P operator+ (const P& p);\n P operator+ (double d);\n P operator-(const P& p);\n"
       " int operator< (const P& p) const;\n P operator* (double f);\n P operator/ (double f);\n};\n"
       "class Q\n{\n Q operator+ (const Q& q);\n};\n",
       {"/* method: operator+ of class  P */\nstatic int griboI_geom_P_operator_add01(",
        " return griboI_geom_P_operator_add00(gribo_S);\n", "  P griboI_ret = (P)  self->operator-(*p);\n",
        " gribo_error(gribo_S,\"#ferror in function 'operator_lt'.\");\n", "griboI_geom_P_operator_mul00",
        "griboI_geom_P_operator_div00", "static int griboI_geom_Q_operator_add00("},
       {"griboI_geom_Q_operator_add01"}});
}

// Element access follows how the element is held. A pointer element is checked with gribo_istype
// and stored as a pointer, while an object element is checked with gribo_isobject, pushed by its
// address and assigned through a dereference, which copies it. A static member is reached as P::s,
// with no self, and a const array is registered with NULL in place of a setter.
TEST(Objects, ArrayForms) {
  // The bound test repeats the dimension as declared: N stays N, so its value is left to the C
  // compiler.
  const TextCase cases[] = {
      {"static member array",
       "class P\n{\n static double s[3];\n};\n",
       {" gribo_pushnumber(gribo_S,(double)P::s[griboI_index]);\n",
        "  P::s[griboI_index] = ((double)  gribo_getnumber(gribo_S,3,0));\n",
        " gribo_tablearray(gribo_S,\"P\",\"s\",griboI_get_geom_P_s,griboI_set_geom_P_s);\n"},
       {".self", "static double"}},
      {"object pointers with a named dimension",
       "Point* table[N];\n",
       {" if (griboI_index<0 || griboI_index>=N)\n",
        " gribo_pushusertype(gribo_S,(void*)table[griboI_index],",
        " if (!gribo_istype(gribo_S,3,gribo_tag(gribo_S,\"Point\"),0))\n"
        " gribo_error(gribo_S,\"#vinvalid type in array assignment.\");\n"
        "  table[griboI_index] = ((Point*)  gribo_getusertype(gribo_S,3,0));\n"},
       {}},
      {"objects by value",
       "Point pts[2];\n",
       {" gribo_pushusertype(gribo_S,(void*)&pts[griboI_index],",
        " if (!gribo_isobject(gribo_S,3,gribo_tag(gribo_S,\"Point\"),0))\n"
        " gribo_error(gribo_S,\"#vinvalid type in array assignment.\");\n"
        " GRIBO_TRY {\n"
        "  pts[griboI_index] = *((Point*)  gribo_getusertype(gribo_S,3,0));\n"},
       {}},
      {"const array",
       "const int ids[4];\n",
       {" gribo_globalarray(gribo_S,\"ids\",griboI_get_geom_ids,NULL);\n",
        " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"ids\");\n"},
       {"griboI_set_geom_ids"}},
      {"renamed array in a module",
       "module m\n{\n double lv[2]@levels;\n}\n",
       {" gribo_tablearray(gribo_S,\"m\",\"levels\",griboI_get_geom_m_levels,griboI_set_geom_m_levels);\n"},
       {".self", "lua_setglobal(gribo_S,\"levels\")"}},
  };
  for (const auto &c : cases) expect_text(c);
}

// The close function sets Size, a class at file scope, to nil, but not Inner, which belongs to the
// module cfg. Nested classes get typedefs under __cplusplus, so that B and C can stand for A::B
// and A::B::C, while the top-level A and D get none.
TEST(Objects, ClassForms) {
  // The bare "ulong" works as an absence check because "unsigned long int", with its blank, does
  // not contain it: a match can come just from a typedef name left unresolved.
  const TextCase cases[] = {
      {"struct and typedef struct",
       "struct Pair { int a; };\ntypedef struct { int w; } Size;\n",
       {" gribo_cclass(gribo_S,\"Pair\",\"\");\n", " gribo_cclass(gribo_S,\"Size\",\"\");\n",
        " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"Size\");\n"},
       {}},
      {"empty class is a type", "class E {};\n", {" gribo_usertype(gribo_S,\"E\");\n"}, {}},
      {"class in a module",
       "module cfg\n{\n class Inner\n {\n  int k;\n };\n}\n",
       {" gribo_cclass(gribo_S,\"Inner\",\"\");\n", "static int griboI_get_geom_cfg_Inner_k("},
       {"lua_setglobal(gribo_S,\"Inner\")"}},
      {"class typedef written as what it names",
       "class P\n{\n typedef unsigned long int ulong;\n ulong v;\n ulong f (ulong x);\n};\n",
       {" if (!gribo_isinteger(gribo_S,2,GRIBO_INTTYPE(unsigned long int),0))\n",
        "  self->v = ((unsigned long int)  gribo_getnumber(gribo_S,2,0));\n",
        "  unsigned long int x = ((unsigned long int)  gribo_getnumber(gribo_S,2,0));\n",
        "  unsigned long int griboI_ret = (unsigned long int)  self->f(x);\n"},
       {"ulong"}},
      {"nested classes named at file scope",
       "class A\n{\n class B\n {\n  class C { int c; };\n };\n};\nclass D { int d; };\n",
       {"#ifdef __cplusplus\ntypedef A::B B;\n#endif\n#ifdef __cplusplus\ntypedef A::B::C C;\n#endif\n",
        " gribo_cclass(gribo_S,\"C\",\"\");\n"},
       {"typedef A A;", "::D"}},
      {"forward declarations bind nothing and end before the next construct",
       "class Foo;\nstruct Bar;\nint f (Foo* x);\nclass Baz : public Qux\n{\n int a;\n};\n",
       {" gribo_function(gribo_S,NULL,\"f\",griboI_geom_f00);\n",
        " gribo_cclass(gribo_S,\"Baz\",\"Qux\");\n"},
       {"\"Foo\",", "\"Bar\"", "griboI_get_geom_Foo"}},
      {"class constants",
       "class P\n{\n enum { ONE, TWO@two };\n};\n",
       {" gribo_constant(gribo_S,\"P\",\"two\",P::TWO);\n"},
       {"lua_setglobal(gribo_S,\"two\")"}},
  };
  for (const auto &c : cases) expect_text(c);
}

}  // namespace
