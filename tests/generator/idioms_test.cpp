// Idioms of real headers: each is bound as the header means it or stops the
// run with a message naming the construct (the bindings of those bound are
// compiled by the declaration matrix, tests/decl).
#include <gtest/gtest.h>

#include "tool.h"

namespace {

std::string user_error(const std::string &msg) { return "\n** gribo: " + msg + ".\n\n"; }

TEST(Idioms, FormsThatCannotBeBoundStopWithTheirConstruct) {
  const std::string nul(1, '\0');
  struct {
    std::string pkg;
    std::string err;
  } cases[] = {
      {"int x;\nint sqlite3_exec (sqlite3* db, int (*callback)(void*, int, char**, char**), void* arg);\n",
       user_error("invalid parameter list: function pointers are not supported") +
           "Code being processed:\nint sqlite3_exec (sqlite3* db, int (*callback)(void* , int, char* *, "
           "char* *), "
           "void*  arg);\n\na.pkg:2\n"},
      {"int f ((int x));\n", user_error("invalid parameter list: a parameter in parentheses") +
                                 "Code being processed:\nint f ((int x));\n\na.pkg:1\n"},
      {"typedef unsigned char Byte;\ntypedef Byte FAR Bytef;\n",
       user_error("invalid typedef: 'Byte FAR' is not one type (remove the macro)") +
           "Code being processed:\ntypedef Byte FAR Bytef;\n\na.pkg:2\n"},
      {"int f (int a" + nul + "b);\n", user_error("invalid character (code 0) in a declaration") +
                                           "Code being processed:\nint f (int a" + nul + "b);\n\na.pkg:1\n"},
      {"#define A\x7f\n", user_error("invalid character (code 127) in a declaration") +
                              "Code being processed:\n#define A\x7f\n\na.pkg:1\n"},
      {"int* count;\n", user_error("invalid variable: a pointer to a basic type: count") +
                            "Code being processed:\nint* count;\n\na.pkg:1\n"},
      {"int x;\nint a\x01;\n", user_error("invalid character (code 1) in the package text") +
                                   "Code being processed:\nint a\x01;\n\na.pkg:2\n"},
      // found past code blocks and verbatim lines, whose own control
      // characters are allowed, and inside a module's body
      {"$[\nx = 1\n$]\n$$/* v */\nint a;\nint f (int a\x7f);\n",
       user_error("invalid character (code 127) in a declaration") +
           "Code being processed:\nint f (int a\x7f);\n\na.pkg:6\n"},
      {"module m {\n int a;\n int f (int a\x7f);\n}\nint c;\n",
       user_error("invalid character (code 127) in a declaration") +
           "Code being processed:\nint f (int a\x7f);\n\na.pkg:3\n"},
  };
  for (const auto &c : cases) {
    Scratch s;
    s.write("a.pkg", c.pkg);
    Result r = s.run({"-o", "a.c", "a.pkg"});
    EXPECT_EQ(r.status, 1) << c.pkg;
    EXPECT_EQ(r.err, c.err) << c.pkg;
    EXPECT_FALSE(s.exists("a.c")) << c.pkg;
  }
}

TEST(Idioms, ExportMacrosOpaqueHandlesAndDiamondsBindAsMeant) {
  Scratch s;
  s.write("common.h", "int shared;\nint twice (int a);\n");
  s.write("b.pkg", "$<common.h>\n");
  s.write("c.pkg", "$<common.h>\n");
  s.write("a.pkg",
          "class API_EXPORT Shape : public Base { int sides; };\n"
          "struct DLL Point final { int x; };\n"
          "typedef struct sqlite3 sqlite3;\n"
          "int sqlite3_close (sqlite3* db);\n"
          "$<b.pkg>\n"
          "$<c.pkg>\n"
          "module m {\n$<common.h>\n}\n");
  Result r = s.run({"-o", "a.c", "a.pkg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string c = s.read("a.c");
  EXPECT_NE(c.find(" gribo_cclass(gribo_S,\"Shape\",\"Base\");"), std::string::npos);
  EXPECT_NE(c.find(" gribo_cclass(gribo_S,\"Point\",\"\");"), std::string::npos);
  EXPECT_EQ(c.find("API_EXPORT"), std::string::npos);
  // the opaque handle is a registered type, so its argument test means something
  EXPECT_NE(c.find(" gribo_usertype(gribo_S,\"sqlite3\");"), std::string::npos);
  // the file reached twice at the top level is bound once; in the module again
  EXPECT_NE(c.find("static int griboI_get_a_shared("), std::string::npos);
  EXPECT_EQ(c.find("static int griboI_get_a_shared(", c.find("static int griboI_get_a_shared(") + 1),
            std::string::npos);
  EXPECT_EQ(c.find("griboI_a_twice01"), std::string::npos);
  EXPECT_NE(c.find("static int griboI_get_a_m_shared("), std::string::npos);
}

}  // namespace
