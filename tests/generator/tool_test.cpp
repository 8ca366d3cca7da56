// The gribo tool run as a user runs it: command line, run sequence,
// packages and inclusions, the binding frame and the features of the core.
#include <gtest/gtest.h>

#include "tool.h"

namespace {

// Compared byte for byte. The tool prints it on stderr, for -h and for a call without arguments as
// well as after an unknown option.
const std::string USAGE =
    "\n"
    "usage: gribo [options] input_file\n"
    "\n"
    "Command line options are:\n"
    "  -v       : print version information.\n"
    "  -o  file : set output file; default is stdout.\n"
    "  -H  file : create include file.\n"
    "  -n  name : set package name; default is input file root name.\n"
    "  -p       : parse only.\n"
    "  -P       : parse and print structure information (for debug).\n"
    "  -h       : print this message.\n"
    "Should the input file be omitted, stdin is assumed;\n"
    "in that case, the package name must be explicitly set.\n"
    "\n";
const std::string VERSION = "gribo 4.0a (written by Orvando)\n";

// An unknown option is reported in one plain line with the usage below it, without the "** gribo:"
// frame that the other errors carry.
std::string unknown(const std::string &o) { return "gribo: unknown option '" + o + "'\n" + USAGE; }

std::string user_error(const std::string &msg) { return "\n** gribo: " + msg + ".\n\n"; }
// Differs from user_error by one word, but the run goes on after it and still writes the binding.
std::string warning(const std::string &msg) { return "\n** gribo: warning: " + msg + ".\n\n"; }

// The prototypes of the open and close functions, with C linkage for C++.
std::string exported(const std::string &name) {
  // The binding and the header both carry this block, so empty_frame and the header test share it,
  // and a change to the prototypes has to show in both outputs.
  return "/* Exported function */\n"
         "#ifdef __cplusplus\n"
         "extern \"C\" {\n"
         "#endif\n"
         "int gribo_" +
         name +
         "_open (lua_State* gribo_S);\n"
         "void gribo_" +
         name +
         "_close (lua_State* gribo_S);\n"
         "#ifdef __cplusplus\n"
         "}\n"
         "#endif\n";
}

// The binding of an empty package named name, date aside.
std::string empty_frame(const std::string &name) {
  // Compare it with text that went through undate, since the head holds the word DATE. The name
  // appears in the head, the prototypes and the two function definitions; with nothing to
  // register, the bodies of the type and close functions just mark gribo_S as used.
  return "/*\n"
         "** Lua binding: " +
         name +
         "\n"
         "** Generated automatically by gribo 4.0a on DATE.\n"
         "*/\n"
         "\n"
         "#include \"gribo.h\"\n"
         "\n" +
         exported(name) +
         "\n"
         "\n"
         "/* function to register type */\n"
         "static void griboI_reg_types (lua_State* gribo_S)\n"
         "{\n"
         " (void)gribo_S;\n"
         "}\n"
         "\n"
         "/* Open function */\n"
         "int gribo_" +
         name +
         "_open (lua_State* gribo_S)\n"
         "{\n"
         " gribo_open(gribo_S);\n"
         " griboI_reg_types(gribo_S);\n"
         " return 1;\n"
         "}\n"
         "/* Close function */\n"
         "void gribo_" +
         name +
         "_close (lua_State* gribo_S)\n"
         "{\n"
         " (void)gribo_S;\n"
         "}\n";
}

// The text between the first line holding from and the end of the line holding to.
std::string section(const std::string &text, const std::string &from, const std::string &to) {
  // A mark that is not found comes back as a "<no ...>" text, so the comparison in the test fails
  // and names the mark, where substr with npos as its start would throw.
  size_t b = text.find(from);
  if (b == std::string::npos) return "<no " + from + ">";
  // Steps back to the start of the line. In "ab\ncd\n" with "d" as the mark, b is 4, the line
  // break is at 2 and the section starts at 3. On the first line there is no break before it, and
  // the section starts at 0.
  b = text.rfind('\n', b);
  b = b == std::string::npos ? 0 : b + 1;
  // The search for the end begins at the start of that line, so the first match counts. With "}"
  // as the end mark, the section of a function stops at the first closing brace, which suits
  // bodies without inner blocks.
  size_t e = text.find(to, b);
  if (e == std::string::npos) return "<no " + to + ">";
  e = text.find('\n', e);
  // The extra 1 keeps the line break of the last line, so expected texts end in "\n".
  return text.substr(b, e == std::string::npos ? std::string::npos : e + 1 - b);
}

// Expects each part in the text, in this order.
void expect_in_order(const std::string &text, std::initializer_list<const char *> parts) {
  size_t at = 0;
  for (const char *part : parts) {
    size_t found = text.find(part, at);
    EXPECT_NE(found, std::string::npos) << part << "\nin:\n" << text;
    // The next search starts at the beginning of this match, not behind it. Neighbouring parts may
    // therefore share a line break, as "\n#include \"a.h\"\n" and "\n#include \"b.h\"\n" do when
    // the lines touch; the same part given twice would match one place twice. A part that is
    // missing leaves the position alone, so the parts after it are still checked.
    at = found == std::string::npos ? at : found;
  }
}

struct CliCase {
  const char *what;
  // The arguments without the tool itself, which Scratch::run puts in front.
  std::vector<std::string> args;
  int status;
  std::string err;
};

// No x.pkg is ever written here, so a run that went on to the generator would show up as an error
// about a file that cannot be opened.
TEST(CommandLine, OptionsThatEndTheRunBeforeTheGenerator) {
  // Options take effect from left to right. "-v -x" prints the version with status 0 before -x is
  // looked at, while "-p -xyz" passes over -p and then fails with 1.
  const CliCase cases[] = {
      {"no arguments", {}, 0, USAGE},
      {"-v", {"-v", "x.pkg"}, 0, VERSION},
      {"-p then -v", {"-p", "-v"}, 0, VERSION},
      {"-version acts as -v", {"-version"}, 0, VERSION},
      {"-h", {"-h", "x.pkg"}, 0, USAGE},
      {"unknown option", {"-x"}, 1, unknown("-x")},
      {"unknown option after -p", {"-p", "-xyz"}, 1, unknown("-xyz")},
      {"-v before an unknown option", {"-v", "-x"}, 0, VERSION},
      {"lone dash", {"-"}, 1, unknown("-")},
  };
  for (const auto &c : cases) {
    Scratch s;
    Result r = s.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    // Usage and version go to stderr even with status 0, so stdout stays free for a binding.
    EXPECT_EQ(r.out, "") << c.what;
  }
}

// The first argument that is no option ends the option list. What follows is neither obeyed nor
// rejected: the binding goes to stdout despite -o, and -x raises no error.
TEST(CommandLine, OptionsAfterTheInputFileAreIgnored) {
  Scratch s;
  s.write("a.pkg", "");
  Result r = s.run({"a.pkg", "-o", "out.c", "-x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(undate(r.out), empty_frame("a"));
  EXPECT_FALSE(s.exists("out.c"));
}

TEST(CommandLine, ValueOptionsTakeTheNextArgumentWhateverItIs) {
  Scratch s;
  s.write("a.pkg", "");
  // -o takes "-p" as its file; -p is therefore not set
  Result r = s.run({"-o", "-p", "a.pkg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The file is really named "-p". Had -p been taken as an option, the run would have stopped
  // after parsing and written no file.
  EXPECT_EQ(undate(s.read("-p")), empty_frame("a"));
  // -n takes the name
  r = s.run({"-n", "other", "a.pkg"});
  EXPECT_EQ(undate(r.out), empty_frame("other"));
}

TEST(CommandLine, ValueOptionAsLastArgumentRemovesTheKey) {
  Scratch s;
  // the second -o has no value: flags.o ends absent, the binding goes to stdout
  Result r = s.run({"-n", "k", "-o", "out.c", "-o"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(undate(r.out), empty_frame("k"));
  // The bare second -o also cancels the first one, so out.c is not created either.
  EXPECT_FALSE(s.exists("out.c"));
  // -n as the last argument: no name and no input file
  r = s.run({"-n"});
  // Here -n ends up without a value, and there is no file name to derive a name from, so the run
  // stops with an error.
  EXPECT_EQ(r.err, user_error("no package name nor input file provided"));
  EXPECT_EQ(r.status, 1);
}

// Input from stdin has no file name, so -n supplies the package name. Without an "@" in the
// define, lname equals name in the dump.
TEST(CommandLine, StandardInputWithName) {
  Scratch s;
  Result r = s.run({"-n", "s", "-P"}, "#define Z\n");
  EXPECT_EQ(r.out, "Package: s\nDefine{\n name = 'Z',\n lname = 'Z',\n}\n");
  EXPECT_EQ(r.err, "");
}

// With -p the run ends after parsing, so the files named by -o and -H are not even created.
TEST(RunSequence, ParseOnlyCreatesNoFile) {
  Scratch s;
  s.write("a.pkg", "#define A\n");
  Result r = s.run({"-p", "-o", "out.c", "-H", "out.h", "a.pkg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_FALSE(s.exists("out.c"));
  EXPECT_FALSE(s.exists("out.h"));
}

// The dump goes to stdout although -o is given. The output file is opened all the same and stays
// empty, while the header is skipped.
TEST(RunSequence, DumpCreatesTheOutputFileEmptyAndNoHeader) {
  Scratch s;
  s.write("a.pkg", "#define A\n");
  Result r = s.run({"-P", "-o", "out.c", "-H", "out.h", "a.pkg"});
  EXPECT_EQ(r.out, "Package: a\nDefine{\n name = 'A',\n lname = 'A',\n}\n");
  // Asked separately because read gives an empty string for a file that does not exist, which
  // would satisfy the next check as well.
  EXPECT_TRUE(s.exists("out.c"));
  EXPECT_EQ(s.read("out.c"), "");
  EXPECT_FALSE(s.exists("out.h"));
}

TEST(RunSequence, BindingAndHeaderFiles) {
  Scratch s;
  s.write("lib.pkg", "");
  Result r = s.run({"-o", "lib.c", "-H", "lib.h", "lib.pkg"});
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(undate(s.read("lib.c")), empty_frame("lib"));
  // The header repeats the head and the prototypes of the binding between include guards built
  // from the package name: lib gives gribo_lib_bind_h.
  EXPECT_EQ(undate(s.read("lib.h")),
            "/*\n"
            "** Lua binding: lib\n"
            "** Generated automatically by gribo 4.0a on DATE.\n"
            "*/\n"
            "\n"
            "#ifndef gribo_lib_bind_h\n"
            "#define gribo_lib_bind_h\n"
            "\n"
            "#include \"gribo.h\"\n"
            "\n" +
                exported("lib") +
                "\n"
                "#endif\n");
}

// An output file in a directory that does not exist is reported in the same words as an input file
// that is missing. In the last case the binding could have been written, but a failing header
// leaves neither file.
TEST(RunSequence, FilesThatCannotBeOpenedAreNamed) {
  // The cases can share this directory because each of them must leave it without an out.c.
  Scratch s;
  s.write("a.pkg", "int a;\n");
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"nofile.pkg"}, user_error("No such file or directory: nofile.pkg")},
      {{"-o", "no/dir/out.c", "a.pkg"}, user_error("No such file or directory: no/dir/out.c")},
      // the binding is not kept when the header fails
      {{"-o", "out.c", "-H", "no/dir/out.h", "a.pkg"}, user_error("No such file or directory: no/dir/out.h")},
  };
  for (const auto &c : cases) {
    Result r = s.run(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(s.exists("out.c"));
  }
}

// The name is what stands between the last slash and the first dot after it: "lib.v2.pkg" gives
// lib, and the dot in "dir.x" does not cut the name short.
TEST(RunSequence, PackageNameFromTheFileName) {
  Scratch s;
  // Scratch::write opens a file but makes no directories, so the subdirectory has to exist first.
  ASSERT_EQ(std::system(("mkdir -p " + s.path("dir.x")).c_str()), 0);
  s.write("dir.x/lib.pkg", "");
  s.write("lib.v2.pkg", "");
  EXPECT_EQ(s.run({"-P", "dir.x/lib.pkg"}).out, "Package: lib\n");
  EXPECT_EQ(s.run({"-P", s.path("dir.x/lib.pkg")}).out, "Package: lib\n");
  EXPECT_EQ(s.run({"-P", "./lib.v2.pkg"}).out, "Package: lib\n");
  EXPECT_EQ(s.run({"-P", "lib.v2.pkg"}).out, "Package: lib\n");
}

TEST(Dump, VerbatimDefineModuleEnumerationAndCode) {
  Scratch s;
  s.write("pkg.pkg",
          "$#include \"point.h\"\n"
          "#define MAX_POINTS 100\n"
          "module geo {\n"
          " enum { A, B@b };\n"
          " $[\n"
          " x = 1 -- one\n"
          " $]\n"
          "}\n");
  Result r = s.run({"-P", "pkg.pkg"});
  EXPECT_EQ(r.err, "");
  // The dump indents by one more space per level and shows a renamed value as 'B'(b). The verbatim
  // line loses its "$" and keeps its line break, which is why the closing quote stands on the next
  // line. The code text keeps its comment here but loses the white space before "$]".
  EXPECT_EQ(r.out,
            "Package: pkg\n"
            "Verbatim{\n"
            " line = '#include \"point.h\"\n"
            "',\n"
            "}\n"
            "Define{\n"
            " name = 'MAX_POINTS',\n"
            " lname = 'MAX_POINTS',\n"
            "}\n"
            "Module{\n"
            " name = 'geo';\n"
            " Enumerate{\n"
            "  'A'(A),\n"
            "  'B'(b),\n"
            " },\n"
            " Code{\n"
            "  text = [[\n"
            " x = 1 -- one]],\n"
            " },\n"
            "}\n");
}

// A scoped enumeration is one feature under its name, its name a number
// type; a declaration of an enumeration type is never taken as its head.
TEST(Dump, ScopedEnumerations) {
  Scratch s;
  s.write("pkg.pkg",
          "enum class Color@colour : short { Red, Green = 2 };\n"
          "enum struct Mode { On };\n"
          "enum shade darker (Color c);\n"
          "struct S { int a; };\n");
  Result r = s.run({"-P", "pkg.pkg"});
  EXPECT_EQ(r.err, "");
  // Compares the dump up to the function exactly, which leaves out the details of the function.
  // Neither the underlying type short nor the value 2 of Green appears in it.
  EXPECT_EQ(r.out.substr(0, r.out.find("Function{")),
            "Package: pkg\n"
            "Enumerate{\n"
            " scope = 'Color'(colour),\n"
            " 'Red'(Red),\n"
            " 'Green'(Green),\n"
            "}\n"
            "Enumerate{\n"
            " scope = 'Mode'(Mode),\n"
            " 'On'(On),\n"
            "}\n");
  // "enum shade darker (Color c);" begins like an enumeration but declares a function that returns
  // one, so it has to come out as the function darker.
  EXPECT_NE(r.out.find(" name = 'darker',\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Class{\n name = 'S',"), std::string::npos) << r.out;
}

TEST(Errors, ParseErrorShowsTheFirstLineOfTheRemainingText) {
  Scratch s;
  s.write("a.pkg", "#define A\n\n  char* ?;\nint b;\n");
  Result r = s.run({"-o", "a.c", "a.pkg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, user_error("parse error") + "Code being processed:\nchar*  ?;\n\na.pkg:3\n");
  EXPECT_FALSE(s.exists("a.c"));
}

TEST(Errors, FeatureErrorsAndWarnings) {
  // a warning keeps the run going and its status 0; an error ends it with 1
  struct {
    const char *pkg;
    std::string err;
    // Tells whether a.c must exist after the run and so also picks the expected status, 0 when it
    // is written and 1 when not.
    bool written;
  } cases[] = {
      {"#define \n", user_error("invalid define") + "Code being processed:\n#define \n\na.pkg:1\n", false},
      {"int a;\ntypedef int* pint;\n",
       warning("invalid typedef: pointers (and references) are not supported") +
           "Code being processed:\ntypedef int* pint;\n\na.pkg:2\n",
       true},
      {"#define SQ(x) ((x)*(x))\n#define K\n",
       warning("invalid define: function-like macros are not supported") +
           "Code being processed:\n#define SQ(x) ((x)*(x))\n\na.pkg:1\n",
       true},
      {"#define SQ(x) @ sq\n#define K\n",
       warning("invalid define: function-like macros are not supported") +
           "Code being processed:\n#define SQ(x)@sq\n\na.pkg:1\n",
       true},
      // a last line without its line break is no define and no verbatim line
      {"#define A", user_error("parse error") + "Code being processed:\n#define A\na.pkg:1\n", false},
      {"#define A\n$x", user_error("parse error") + "Code being processed:\n$x\na.pkg:2\n", false},
      {"#define A\n$[\nx = 1\n", user_error("unmatched '$[': code block without its closing '$]'"), false},
      {"x = 1\n$]\n", user_error("unmatched '$]': no code block open"), false},
  };
  for (const auto &c : cases) {
    Scratch s;
    s.write("a.pkg", c.pkg);
    Result r = s.run({"-o", "a.c", "a.pkg"});
    // The whole of stderr is compared, so the two function-like macros must warn once and the
    // "#define K" after them must pass in silence.
    EXPECT_EQ(r.err, c.err) << c.pkg;
    EXPECT_EQ(s.exists("a.c"), c.written) << c.pkg;
    EXPECT_EQ(r.status, c.written ? 0 : 1) << c.pkg;
  }
}

// Modules are named from m0, so with a depth of 32 the innermost one, which holds the define, is
// m31.
std::string nested_modules(int depth) {
  std::string s;
  for (int i = 0; i < depth; i++) s += "module m" + std::to_string(i) + " {\n";
  s += "#define X\n";
  for (int i = 0; i < depth; i++) s += "}\n";
  return s;
}

// The limit is inclusive: 32 levels pass and 33 fail. The constant registered in m31 shows that
// the deepest allowed level is still bound and not merely parsed.
TEST(Errors, NestingDeeperThanTheLimit) {
  Scratch s;
  s.write("ok.pkg", nested_modules(32));
  s.write("deep.pkg", nested_modules(33));
  Result r = s.run({"ok.pkg"});
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(" gribo_constant(gribo_S,\"m31\",\"X\",X);\n"), std::string::npos);
  r = s.run({"-o", "deep.c", "deep.pkg"});
  // The comparison stops before the excerpt, so the test does not depend on which piece of the
  // nested text the tool shows.
  EXPECT_EQ(r.err.substr(0, r.err.find("Code being processed:")),
            user_error("modules and classes nested more than 32 deep"));
  EXPECT_FALSE(s.exists("deep.c"));
}

// Classes and namespaces, whose parse and walks take more of the
// interpreter's stack per level than modules, reach the limit too, and a
// level past it is the same user error, not a stack overflow.
TEST(Errors, NestedClassesAndNamespacesReachTheLimit) {
  struct Kind {
    // The level number and an opening brace are added behind open. The close texts differ because
    // a class needs a semicolon after its brace.
    const char *open, *close;
  };
  const Kind kinds[] = {{"class C", "};\n"}, {"namespace n", "}\n"}, {"module m", "}\n"}};
  for (const Kind &k : kinds) {
    for (int depth : {32, 33}) {
      std::string pkg;
      for (int i = 0; i < depth; i++) pkg += k.open + std::to_string(i) + " {\n";
      // A function and a variable on the innermost level make the later walks go down the whole
      // depth, not just the parser.
      pkg += " int f (int a, double b);\n int v;\n";
      for (int i = 0; i < depth; i++) pkg += k.close;
      Scratch s;
      s.write("a.pkg", pkg);
      Result r = s.run({"-o", "a.c", "a.pkg"});
      if (depth == 32) {
        EXPECT_EQ(r.err, "") << k.open << depth;
        EXPECT_EQ(r.status, 0) << k.open << depth;
      } else {
        EXPECT_EQ(r.err.substr(0, r.err.find("Code being processed:")),
                  user_error("modules and classes nested more than 32 deep"))
            << k.open << depth;
        EXPECT_EQ(r.status, 1) << k.open << depth;
      }
    }
  }
}

// The names are collected in the order of the dump. b.pkg brings B and then C, and a.pkg adds A;
// the second inclusion of c.pkg, with blanks around it, adds nothing.
TEST(Inclusion, WholeFilesNestedAndRepeated) {
  Scratch s;
  s.write("a.pkg", "$<b.pkg>\n#define A\n  $<c.pkg>  \n");
  s.write("b.pkg", "#define B\n$<c.pkg>\n");
  s.write("c.pkg", "#define C\n");
  Result r = s.run({"-P", "a.pkg"});
  EXPECT_EQ(r.err, "");
  std::string names;
  // The 9 is the length of " name = '", so the one letter behind it is taken. The blank in front
  // keeps " lname = '" from matching too.
  for (size_t p = 0; (p = r.out.find(" name = '", p)) != std::string::npos; p++)
    names += r.out.substr(p + 9, 1);
  // c.pkg comes twice; its declarations are bound once
  EXPECT_EQ(names, "BCA");
}

// Constructs met again are known among many (the set of those met grows
// many times), whatever white space stands around them; a module keeps
// its own.
TEST(Inclusion, ManyConstructsMetAgainBindOnce) {
  // 400 variables and 400 defines make 800 different constructs at file scope. twice.pkg states
  // each of them three times, the second time with other blanks and tabs around it.
  Scratch s;
  std::string decls, again;
  for (int i = 0; i < 400; i++) {
    std::string n = std::to_string(i);
    decls += "int v" + n + ";\n#define C" + n + "\n";
    again += "  int v" + n + "; \n\t#define C" + n + "  \n";
  }
  // v7 is also declared at file scope. The module must still bind its own, though the text of the
  // declaration is the same.
  std::string module = "module m {\n int v7;\n int v7;\n}\n";
  s.write("once.pkg", decls + module);
  s.write("twice.pkg", decls + again + decls + module);
  Result once = s.run({"-n", "p", "once.pkg"});
  Result twice = s.run({"-n", "p", "twice.pkg"});
  EXPECT_EQ(once.err, "");
  EXPECT_EQ(twice.err, "");
  // Cuts off the head comment, whose date could differ between two runs.
  auto body = [](const std::string &out) { return out.substr(out.find("*/")); };
  EXPECT_EQ(body(twice.out), body(once.out));
  // Two bodies that both lacked these constructs would be equal too, so the last constant and the
  // v7 of the module are looked up by name.
  EXPECT_NE(once.out.find("gribo_constant(gribo_S,NULL,\"C399\",C399);"), std::string::npos);
  EXPECT_NE(once.out.find("\"m\",\"v7\""), std::string::npos);
}

// A typedef that comes again changes nothing: the binding is the one of the
// package without the repetition, and a warning is given once.
TEST(Inclusion, RepeatedTypedefsBindAsOne) {
  Scratch s;
  // The first typedef names a pointer type and draws the warning. The second is a supported one,
  // and f uses it for its parameter and its result, so losing it would change the binding.
  s.write("once.pkg", "typedef int *P;\ntypedef unsigned long u;\nu f (u a);\n");
  s.write("twice.pkg",
          "typedef int *P;\ntypedef unsigned long u;\ntypedef int *P;\ntypedef unsigned long u;\nu f (u a);\n"
          "typedef unsigned long u;\n");
  Result once = s.run({"-n", "p", "once.pkg"});
  Result twice = s.run({"-n", "p", "twice.pkg"});
  EXPECT_EQ(once.status, 0);
  EXPECT_EQ(twice.status, 0);
  auto body = [](const std::string &out) { return out.substr(out.find("*/")); };
  EXPECT_EQ(body(twice.out), body(once.out));
  // The two files have different names, so the messages are compared up to the position, where the
  // name appears.
  EXPECT_EQ(twice.err.substr(0, twice.err.find("twice.pkg:1\n")),
            once.err.substr(0, once.err.find("once.pkg:1\n")));
  EXPECT_NE(once.err.find("pointers (and references) are not supported"), std::string::npos);
  EXPECT_EQ(twice.err.find("pkg:3"), std::string::npos);
}

// The inclusion line goes together with its line break, and the text of the file takes its place
// with nothing added. "#define X" and "_LIMIT" thus meet as one define of X_LIMIT.
TEST(Inclusion, ContentWithoutFinalLineBreakJoinsTheNextLine) {
  Scratch s;
  s.write("a.pkg", "$<x.pkg>\n_LIMIT\n");
  s.write("x.pkg", "#define X");
  EXPECT_EQ(s.run({"-P", "a.pkg"}).out, "Package: a\nDefine{\n name = 'X_LIMIT',\n lname = 'X_LIMIT',\n}\n");
}

TEST(Inclusion, Failures) {
  struct {
    // main becomes a.pkg and other becomes b.pkg, which is written even when it is empty. err is
    // the complete stderr.
    std::string main, other, err;
  } cases[] = {
      {"$<nope.pkg>\n", "", user_error("No such file or directory: nope.pkg")},
      {"${nope.h}\n", "", user_error("No such file or directory: nope.h")},
      {"#define A\n$<a.pkg>\n", "", user_error("file 'a.pkg' includes itself")},
      {"$<b.pkg>\n", "$<a.pkg>\n", user_error("file 'b.pkg' includes itself")},
      {"${b.pkg}\n", "gribo_begin\n${b.pkg}\ngribo_end\n", user_error("file 'b.pkg' includes itself")},
  };
  for (const auto &c : cases) {
    Scratch s;
    s.write("a.pkg", c.main);
    s.write("b.pkg", c.other);
    Result r = s.run({"-o", "a.c", "a.pkg"});
    EXPECT_EQ(r.err, c.err) << c.main;
    EXPECT_FALSE(s.exists("a.c")) << c.main;
  }
}

// Lines with an export mark and regions between a begin and an end mark are taken from the header,
// in whatever case the marks are written. A begin without its end, as before NEVER, takes nothing,
// and NOPE has no mark at all.
TEST(Inclusion, MarkedLinesAndRegionsOfAHeader) {
  Scratch s;
  s.write("h.h",
          "/* gribo_begin */\n"
          "#define R1\n"
          "#define E2 // gribo_export\n"
          "/* gribo_end */\n"
          "#define NOPE\n"
          "#define E1 // Gribo_Export\n"
          "#define E3 /* gribo_export */\n"
          "int E4 (void); GRIBO_EXPORT }\n"
          "GRIBO_BEGIN\n"
          "#define NEVER\n");
  s.write("a.pkg", "${h.h}\n#define LAST\n");
  // The marked lines come first, in their order in the header, and the regions after them. That
  // puts E2, E1, E3 and E4 before R1, although R1 stands at the top.
  Result r = s.run({"-P", "a.pkg"});
  EXPECT_EQ(r.err, "");
  std::string names;
  for (size_t p = 0; (p = r.out.find(" name = '", p)) != std::string::npos; p++)
    names += r.out.substr(p + 9, r.out.find('\'', p + 9) - p - 9) + " ";
  // the function E4 prints an empty name for its void list; E2, taken
  // twice (marked inside a region), is bound once
  EXPECT_EQ(names, "E2 E1 E3 E4  R1 LAST ");
}

// Without -n and -o, the name comes from empty.pkg and the binding goes to stdout.
TEST(Frame, EmptyPackage) {
  Scratch s;
  s.write("empty.pkg", "");
  Result r = s.run({"empty.pkg"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(undate(r.out), empty_frame("empty"));
}

// A "$" line is copied once into the head, even from inside a module. A "$$" line is repeated
// around what it encloses, first in the support section and again among the registrations in the
// open function. The close function has no conditional lines and clears K in any case.
TEST(Features, VerbatimAndConditionalLines) {
  Scratch s;
  s.write("v.pkg",
          "$#include \"a.h\"\n"
          "$$#ifdef X\n"
          "#define K\n"
          "$$#endif\n"
          "module m {\n"
          "$#include \"inner.h\"\n"
          "$$#if Y\n"
          "#define L\n"
          "$$#endif\n"
          "}\n");
  Result r = s.run({"v.pkg"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(undate(r.out),
            "/*\n"
            "** Lua binding: v\n"
            "** Generated automatically by gribo 4.0a on DATE.\n"
            "*/\n"
            "\n"
            "#include \"gribo.h\"\n"
            "\n" +
                exported("v") +
                "\n"
                "#include \"a.h\"\n"
                "#include \"inner.h\"\n"
                "\n"
                "/* function to register type */\n"
                "static void griboI_reg_types (lua_State* gribo_S)\n"
                "{\n"
                " (void)gribo_S;\n"
                "}\n"
                "\n"
                "#ifdef X\n"
                "\n"
                "#endif\n"
                "\n"
                "#if Y\n"
                "\n"
                "#endif\n"
                "\n"
                "/* Open function */\n"
                "int gribo_v_open (lua_State* gribo_S)\n"
                "{\n"
                " gribo_open(gribo_S);\n"
                " griboI_reg_types(gribo_S);\n"
                "#ifdef X\n"
                " gribo_constant(gribo_S,NULL,\"K\",K);\n"
                "#endif\n"
                " gribo_module(gribo_S,\"m\");\n"
                "#if Y\n"
                " gribo_constant(gribo_S,\"m\",\"L\",L);\n"
                "#endif\n"
                " return 1;\n"
                "}\n"
                "/* Close function */\n"
                "void gribo_v_close (lua_State* gribo_S)\n"
                "{\n"
                " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"K\");\n"
                " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"m\");\n"
                "}\n");
}

// A module takes part in the tag, preamble and support walks only for
// members that do: these reach through a nested module and a class.
TEST(Features, ModulesPassTheirMembersWalksOn) {
  // The module o has no verbatim line of its own and holds just the module i, so "deep.h" appears
  // in the head only if o passes the walk on. In the same way g has to pass it on for the type P
  // and the function that reads x.
  Scratch s;
  s.write("n.pkg",
          "module o {\n"
          "module i {\n"
          "$#include \"deep.h\"\n"
          "$$#if Z\n"
          "#define Q\n"
          "$$#endif\n"
          "}\n"
          "}\n"
          "module g {\n"
          "class P {\n"
          " int x;\n"
          "};\n"
          "}\n"
          "module quiet {\n"
          "#define R\n"
          "}\n");
  Result r = s.run({"n.pkg"});
  EXPECT_EQ(r.err, "");
  // The getter name griboI_get_n_g_P_x lists the package, the module, the class and the member in
  // turn.
  expect_in_order(r.out,
                  {"\n#include \"deep.h\"\n", " gribo_usertype(gribo_S,\"P\");\n", "\n#if Z\n\n#endif\n",
                   "static int griboI_get_n_g_P_x(", " gribo_module(gribo_S,\"o\");\n",
                   "#if Z\n gribo_constant(gribo_S,\"i\",\"Q\",Q);\n#endif\n",
                   " gribo_module(gribo_S,\"quiet\");\n gribo_constant(gribo_S,\"quiet\",\"R\",R);\n"});
}

// Verbatim lines of classes, nested ones too, reach the head in the order
// of the package, after the lines before them.
TEST(Features, VerbatimLinesOfClassesReachTheHead) {
  // b.h sits two classes deep. It must still come between a.h and last.h and before the type
  // registration, where C declarations that the binding relies on have to be in place.
  Scratch s;
  s.write("c.pkg",
          "$#include \"first.h\"\n"
          "class A {\n"
          "$#include \"a.h\"\n"
          " class B {\n"
          "$#include \"b.h\"\n"
          " };\n"
          "};\n"
          "$#include \"last.h\"\n");
  Result r = s.run({"c.pkg"});
  EXPECT_EQ(r.err, "");
  expect_in_order(r.out, {"\n#include \"first.h\"\n", "\n#include \"a.h\"\n", "\n#include \"b.h\"\n",
                          "\n#include \"last.h\"\n", "static void griboI_reg_types"});
}

TEST(Features, ConstantsEnumerationsAndNestedModules) {
  // Covers the forms that could go wrong: a renamed define and a renamed value, a comma after the
  // last value, an enumeration without values, which registers nothing, and one inside a typedef.
  // A renamed value keeps its C name as the value: "bee" stands for B.
  Scratch s;
  s.write("k.pkg",
          "#define MAX\n"
          "#define MIN @ lo\n"
          "enum color { A, B@bee = 3, };\n"
          "enum {};\n"
          "typedef enum { T1 = 1 } tenum;\n"
          "module m {\n"
          "#define D\n"
          "enum { E };\n"
          "module inner {\n"
          "#define F\n"
          "}\n"
          "}\n");
  Result r = s.run({"k.pkg"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(section(r.out, "/* Open function */", "}"),
            "/* Open function */\n"
            "int gribo_k_open (lua_State* gribo_S)\n"
            "{\n"
            " gribo_open(gribo_S);\n"
            " griboI_reg_types(gribo_S);\n"
            " gribo_constant(gribo_S,NULL,\"MAX\",MAX);\n"
            " gribo_constant(gribo_S,NULL,\"lo\",MIN);\n"
            " gribo_constant(gribo_S,NULL,\"A\",A);\n"
            " gribo_constant(gribo_S,NULL,\"bee\",B);\n"
            " gribo_constant(gribo_S,NULL,\"T1\",T1);\n"
            " gribo_module(gribo_S,\"m\");\n"
            " gribo_constant(gribo_S,\"m\",\"D\",D);\n"
            " gribo_constant(gribo_S,\"m\",\"E\",E);\n"
            " gribo_module(gribo_S,\"inner\");\n"
            " gribo_constant(gribo_S,\"inner\",\"F\",F);\n"
            " return 1;\n"
            "}\n");
  // Names at file scope are set to nil one by one. The module m is cleared as a whole, so D, E and
  // inner need no lines of their own.
  EXPECT_EQ(section(r.out, "/* Close function */", "}"),
            "/* Close function */\n"
            "void gribo_k_close (lua_State* gribo_S)\n"
            "{\n"
            " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"MAX\");\n"
            " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"lo\");\n"
            " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"A\");\n"
            " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"bee\");\n"
            " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"T1\");\n"
            " lua_pushnil(gribo_S); lua_setglobal(gribo_S,\"m\");\n"
            "}\n");
}

// The enumeration value is a member of the class, so it is written as C::G and registered under C.
// H is a macro, which knows no class scope in C++, so it is written without C:: and registered
// with NULL as its table.
TEST(Features, ConstantsInAClassRegisterInItsTable) {
  Scratch s;
  s.write("c.pkg", "class C {\nenum { G };\n#define H\n};\n");
  Result r = s.run({"c.pkg"});
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(" gribo_constant(gribo_S,\"C\",\"G\",C::G);\n"
                       " gribo_constant(gribo_S,NULL,\"H\",H);\n"),
            std::string::npos)
      << r.out;
}

TEST(CodeBlocks, ByteArrays) {
  struct {
    const char *pkg;
    // Just the rows of the array. The frame around them is the same for all cases and is added in
    // the comparison below.
    std::string block;
  } cases[] = {
      // 15 bytes: the closing 32 stands on its own line
      {"$[\nprint(\"gribo\")\n$]\n",
       "  10,112,114,105,110,116, 40, 34,103,114,105, 98,111, 34, 41,\n"
       " 32\n"},
      // 30 bytes: two full lines
      {"$[\nx = \"gribo-gribo\" .. \"twelve\"\n$]\n",
       "  10,120, 32, 61, 32, 34,103,114,105, 98,111, 45,103,114,105,\n"
       "  98,111, 34, 32, 46, 46, 32, 34,116,119,101,108,118,101, 34,\n"
       " 32\n"},
      // 16 bytes
      {"$[\nprint(\"gribo!\")\n$]\n",
       "  10,112,114,105,110,116, 40, 34,103,114,105, 98,111, 33, 34,\n"
       "  41,32\n"},
      // only comments: line breaks; a last line ending in a comment is accepted
      {"$[\n-- one\n  -- two\n$]\n", "  10, 10,32\n"},
      {"$[ x=1 -- set\n$]\n", "  32,120, 61, 49, 32,32\n"},
  };
  for (const auto &c : cases) {
    Scratch s;
    s.write("b.pkg", c.pkg);
    Result r = s.run({"b.pkg"});
    EXPECT_EQ(r.err, "") << c.pkg;
    // Compares everything between the type registration and the return, so any other statement in
    // the open function would fail the case.
    EXPECT_EQ(section(r.out, " griboI_reg_types(gribo_S);", " return 1;"),
              " griboI_reg_types(gribo_S);\n"
              "\n"
              " { /* begin embedded lua code */\n"
              " static unsigned char B[] = {\n" +
                  c.block +
                  " };\n"
                  " lua_dobuffer(gribo_S,(char*)B,sizeof(B),\"gribo: embedded Lua code\");\n"
                  " } /* end of embedded lua code */\n"
                  "\n"
                  " return 1;\n")
        << c.pkg;
  }
}

// Blocks and constants run in the order of the package. Code may therefore rely on the constants
// above it, and K must stand between the two arrays.
TEST(CodeBlocks, TwoBlocksKeepTheirOrder) {
  Scratch s;
  s.write("b.pkg", "$[\na=1\n$]\n#define K\n$[\nb=2\n$]\n");
  Result r = s.run({"b.pkg"});
  size_t first = r.out.find(" 10, 97, 61, 49,32\n");
  size_t k = r.out.find("\"K\",K");
  size_t second = r.out.find(" 10, 98, 61, 50,32\n");
  EXPECT_NE(first, std::string::npos);
  EXPECT_LT(first, k);
  EXPECT_LT(k, second);
  // npos is the largest size_t, so the comparison with k would also hold for a second block that
  // is missing.
  EXPECT_NE(second, std::string::npos);
}

TEST(CodeBlocks, BlockThatFailsToCompileIsAnErrorInThatCode) {
  Scratch s;
  // the block stands after a comment over lines, in an included file
  s.write("b.pkg", "#define K\n/* two\nlines */\n$<inc.pkg>\n");
  s.write("inc.pkg", "\n$[\nx = 1\nx = = 1\n$]\n#define L\n");
  // An output file from an earlier run stands ready, to show below that a failing run leaves it as
  // it was.
  s.write("b.c", "old binding\n");
  Result r = s.run({"-o", "b.c", "b.pkg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, user_error("error in embedded code: <expression> expected; last token read: `='") +
                       "Code being processed:\nx = = 1\n\ninc.pkg:4\n");
  EXPECT_EQ(s.read("b.c"), "old binding\n");
}

// The code is checked as the body of a function. This text ends that function early, calls writeto
// and opens another function, so that the whole would compile if it were simply pasted in. The
// check must refuse it without running the call, which would leave a file named pwned.
TEST(CodeBlocks, CodeClosingTheCheckedFunctionRunsNothing) {
  Scratch s;
  s.write("b.pkg", "$[\nend, writeto('pwned'), function ()\n$]\n");
  Result r = s.run({"-o", "b.c", "b.pkg"});
  EXPECT_FALSE(s.exists("pwned"));
  EXPECT_NE(r.err.find("error in embedded code"), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

// The unit that the build wrote for a package, as the built tool writes it
// again (dates removed).
std::string reproduced(const std::string &name, const std::string &pkg, const std::string &built) {
  // The run takes place in the scratch directory, so pkg has to be an absolute path. built is read
  // by the test process itself.
  Scratch s;
  Result r = s.run({"-n", name, "-o", "unit.c", pkg});
  EXPECT_EQ(r.err, "");
  std::string made = undate(s.read("unit.c"));
  // Tests a bool instead of using EXPECT_EQ, so a difference is reported in one line and not by
  // printing two whole units.
  EXPECT_TRUE(made == undate(read_file(built))) << "the built tool does not reproduce " << built;
  return made;
}

TEST(SelfReproduction, TheToolWritesItsOwnEmbeddedGenerator) {
  std::string unit = reproduced("gribolua", GRIBOLUA_PKG, GRIBOLUA_C);
  // Two empty texts would be equal as well, since reading a missing file gives an empty string.
  // The size shows that a real unit was compared.
  EXPECT_GT(unit.size(), 10000u);
}

TEST(SelfReproduction, TheToolWritesTheBindingOfItsScriptModule) {
  std::string unit = reproduced("gribo", GRIBO_BD_PKG, GRIBO_BD_C);
  // These two lookups make sure that the unit compared holds real content: the open function of
  // the package and one registered function of its module.
  EXPECT_NE(unit.find("int gribo_gribo_open (lua_State* gribo_S)"), std::string::npos);
  EXPECT_NE(unit.find("gribo_function(gribo_S,\"gribo\",\"takeownership\","), std::string::npos);
}

}  // namespace

// size_t is known as a number without any typedef, so the result of f is pushed as a number and no
// user type is registered for it. uint32_t would be one too, but here the package defines it as
// Box, so the typedef wins and Box becomes a user type.
TEST(Types, StandardNumberTypesYieldToThePackagesTypedefs) {
  Scratch s;
  s.write("a.pkg",
          "size_t f (void);\n"
          "typedef Box uint32_t;\n"
          "uint32_t g (void);\n");
  Result r = s.run({"a.pkg"});
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("gribo_pushnumber(gribo_S,(double)griboI_ret);"), std::string::npos);
  EXPECT_NE(r.out.find("gribo_usertype(gribo_S,\"Box\");"), std::string::npos);
  EXPECT_EQ(r.out.find("gribo_usertype(gribo_S,\"size_t\");"), std::string::npos);
}
