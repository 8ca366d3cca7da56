// How a run that fails ends: its exit status, the files it leaves, and
// messages that name the file (and the line) at fault.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "tool.h"

namespace {

// The comparisons below are exact, so the leading newline, the final full stop and the blank line
// all belong to the expected text.
std::string user_error(const std::string &msg) { return "\n** gribo: " + msg + ".\n\n"; }

// The names in the scratch directory, its helper files (.stdin ...) aside.
std::string listing(const Scratch &s) {
  // readdir gives names in no set order, so they are sorted. A space follows each name, the last
  // one included, which is why the expected lists end in a space. A directory that cannot be
  // opened gives an empty list.
  std::vector<std::string> names;
  DIR *d = opendir(s.dir().c_str());
  while (dirent *e = d ? readdir(d) : nullptr)
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  if (d) closedir(d);
  std::sort(names.begin(), names.end());
  std::string all;
  for (const auto &n : names) all += n + " ";
  return all;
}

// lstat looks at the link itself, so a symbolic link is reported as S_IFLNK and not as the kind of
// its target. Zero means that nothing could be found at the path.
mode_t kind(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & S_IFMT;
}

// The status must not depend on the mode: each package is run plainly, with -p and with -P, and
// must end the same way in all three. A warning alone does not make a run fail.
TEST(ExitStatus, ErrorsGiveOneWarningsZero) {
  struct {
    const char *what;
    const char *pkg;
    int status;
  } cases[] = {
      {"parse error", "int a;\n?\n", 1},
      {"feature error", "#define \n", 1},
      {"typedef cycle", "typedef a b;\ntypedef b a;\nb v;\n", 1},
      {"code block that does not compile", "$[\nx = = 1\n$]\n", 1},
      {"warning only", "#define SQ(x) x\nint a;\n", 0},
      {"nothing wrong", "int a;\n", 0},
  };
  for (const auto &c : cases) {
    // A new directory for each case keeps files from one package out of the next.
    Scratch s;
    s.write("a.pkg", c.pkg);
    for (const auto &args : {std::vector<std::string>{"a.pkg"}, {"-p", "a.pkg"}, {"-P", "a.pkg"}}) {
      Result r = s.run(args);
      EXPECT_EQ(r.status, c.status) << c.what << " " << args[0];
    }
  }
}

// Two failures come first, one while writing the header and one in the parse, and the old contents
// are checked after both. Only then does a good run replace the files.
TEST(OutputFiles, AFailedRunLeavesTheOldFilesAndNoTemporaryOne) {
  Scratch s;
  s.write("a.pkg", "int a;\n");
  s.write("bad.pkg", "int a;\n?\n");
  s.write("out.c", "old binding\n");
  s.write("out.h", "old header\n");
  // A directory in place of the header makes that write fail even when the user has all
  // permissions.
  ASSERT_EQ(mkdir(s.path("dir").c_str(), 0755), 0);
  // the header cannot be written: the binding, already complete, is not kept either
  Result r = s.run({"-o", "out.c", "-H", "dir", "a.pkg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, user_error("Is a directory: dir"));
  r = s.run({"-o", "out.c", "-H", "out.h", "bad.pkg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(s.read("out.c"), "old binding\n");
  EXPECT_EQ(s.read("out.h"), "old header\n");
  // The exact list would also reveal a temporary file left beside the outputs.
  EXPECT_EQ(listing(s), "a.pkg bad.pkg dir out.c out.h ");
  // success replaces both, keeping the file's permissions
  ASSERT_EQ(chmod(s.path("out.c").c_str(), 0640), 0);
  r = s.run({"-o", "out.c", "-H", "out.h", "a.pkg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(s.read("out.c").find("griboI_get_a_a"), std::string::npos);
  EXPECT_NE(s.read("out.h").find("gribo_a_open"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(s.path("out.c").c_str(), &st), 0);
  // The mask removes the file type bits, leaving the permissions set before the run.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(listing(s), "a.pkg bad.pkg dir out.c out.h ");
}

// Replacing a file by renaming another over it would turn a device, pipe or link into a regular
// file. The kind of each path is therefore checked after the run as well as the output.
TEST(OutputFiles, DevicesPipesAndLinksAreWrittenInPlace) {
  Scratch s;
  s.write("a.pkg", "int a;\n");
  s.write("bad.pkg", "?\n");
  s.write("real.c", "");
  // The target is relative, so it is resolved in the scratch directory that holds the link.
  ASSERT_EQ(symlink("real.c", s.path("link.c").c_str()), 0);
  ASSERT_EQ(mkfifo(s.path("fifo").c_str(), 0644), 0);
  for (const char *pkg : {"a.pkg", "bad.pkg"}) {
    Result r = s.run({"-o", "/dev/null", "-H", "/dev/null", pkg});
    EXPECT_EQ(r.status, pkg[0] == 'a' ? 0 : 1);
    EXPECT_EQ(kind("/dev/null"), S_IFCHR);
  }
  // a failed run does not open the pipe (no reader needed)
  Result r = s.shell("timeout 10 \"$GRIBO\" -o fifo bad.pkg");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(kind(s.path("fifo")), S_IFIFO);
  // cat reads in the background while the generator writes. The generator's status is saved before
  // wait replaces it, and wait makes sure that got is complete before the test reads it.
  r = s.shell("cat fifo > got & \"$GRIBO\" -o fifo a.pkg; s=$?; wait; exit $s");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(kind(s.path("fifo")), S_IFIFO);
  EXPECT_NE(s.read("got").find("griboI_get_a_a"), std::string::npos);
  r = s.run({"-o", "/dev/stdout", "a.pkg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("griboI_get_a_a"), std::string::npos);
  // a link to a regular file stays a link; the file it names is replaced
  r = s.run({"-o", "link.c", "a.pkg"});
  EXPECT_EQ(r.status, 0);
  // The link must still be a link, while the new text is found in real.c, which started empty.
  EXPECT_EQ(kind(s.path("link.c")), S_IFLNK);
  EXPECT_NE(s.read("real.c").find("griboI_get_a_a"), std::string::npos);
  EXPECT_EQ(listing(s), "a.pkg bad.pkg fifo got link.c real.c ");
}

TEST(OutputFiles, ASignalRemovesTheTemporaryFile) {
  Scratch s;
  std::string many;
  // Ten thousand functions make the run long enough to be caught while it is writing.
  for (int i = 0; i < 10000; i++) many += "int f" + std::to_string(i) + " (int a, double b);\n";
  s.write("many.pkg", many);
  s.write("out.c", "old binding\n");
  // stopped while it writes: the temporary file has appeared
  Result r = s.shell(
      "\"$GRIBO\" -o out.c many.pkg & p=$!; i=0; "
      "while [ $i -lt 1200 ] && ! ls out.c.* >/dev/null 2>&1; do sleep 0.05; i=$((i + 1)); done; "
      "kill -TERM $p; wait $p; echo $? > status");
  // A shell reports death by a signal as 128 plus its number, and SIGTERM is 15: 128 + 15 = 143.
  EXPECT_EQ(s.read("status"), "143\n");
  EXPECT_EQ(s.read("out.c"), "old binding\n");
  EXPECT_EQ(listing(s), "many.pkg out.c status ");
}

// Writes to /dev/full fail as if the disk were full. A small output may sit in a buffer until it
// is flushed, so an error at that late point must be caught too; the large package covers failure
// in the middle of the run. With >&- the shell closes standard output before the generator starts.
TEST(OutputFiles, WriteErrorsAreReportedWithTheFileAndTheReason) {
  Scratch s;
  s.write("a.pkg", "int a;\n");
  std::string many;
  for (int i = 0; i < 2000; i++) many += "int f" + std::to_string(i) + " (int a);\n";
  s.write("many.pkg", many);
  const std::string full = "No space left on device";
  struct {
    const char *script;
    std::string err;
  } cases[] = {
      {"\"$GRIBO\" -o /dev/full a.pkg", user_error(full + ": /dev/full")},
      // larger than any buffer: the first failing write stops the run
      {"\"$GRIBO\" -o /dev/full many.pkg", user_error(full + ": /dev/full")},
      {"\"$GRIBO\" -o out.c -H /dev/full a.pkg", user_error(full + ": /dev/full")},
      {"\"$GRIBO\" a.pkg > /dev/full", user_error(full + ": standard output")},
      {"\"$GRIBO\" many.pkg > /dev/full", user_error(full + ": standard output")},
      {"\"$GRIBO\" -P a.pkg > /dev/full", user_error(full + ": standard output")},
      {"\"$GRIBO\" a.pkg >&-", user_error("Bad file descriptor: standard output")},
  };
  for (const auto &c : cases) {
    Result r = s.shell(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
    // This matters for the case with -H /dev/full: the binding itself could be written, but it
    // must not be kept when the header fails.
    EXPECT_FALSE(s.exists("out.c")) << c.script;
  }
}

// The binding's parts written during the parse live in unnamed files of
// TMPDIR; one that cannot be made fails the run after the parse's errors.
TEST(OutputFiles, PartsWrittenDuringTheParseLeaveNoFileInTheTemporaryDirectory) {
  Scratch s;
  s.write("a.pkg", "int a;\nint f (int x);\n");
  s.write("bad.pkg", "int a;\n?\n");
  s.write("out.c", "old binding\n");
  ASSERT_EQ(mkdir(s.path("tmp").c_str(), 0755), 0);
  // TMPDIR is set for this one command only.
  Result r = s.shell("TMPDIR=\"" + s.path("tmp") + "\" \"$GRIBO\" -o out.c a.pkg");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(s.read("out.c").find("griboI_a_f00"), std::string::npos);
  EXPECT_NE(s.read("out.c").find(" gribo_function(gribo_S,NULL,\"f\",griboI_a_f00);"), std::string::npos);
  DIR *d = opendir(s.path("tmp").c_str());
  // Entries whose names start with a dot are not counted, which leaves out "." and "..".
  int entries = 0;
  while (dirent *e = d ? readdir(d) : nullptr) entries += e->d_name[0] != '.';
  if (d) closedir(d);
  EXPECT_EQ(entries, 0);
  // The old text is put back so that the final check shows whether any of the five runs below
  // touched the file.
  s.write("out.c", "old binding\n");
  // This directory was never created, so no temporary file can be made in it.
  const std::string none = "TMPDIR=\"" + s.path("none") + "\" \"$GRIBO\" ";
  r = s.shell(none + "-o out.c a.pkg");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, user_error("No such file or directory: " + s.path("none") + "/gribo.XXXXXX"));
  r = s.shell(none + "a.pkg");
  EXPECT_EQ(r.status, 1);
  // Without -o the binding goes to standard output, and a failed run must not leave part of it
  // there.
  EXPECT_EQ(r.out, "");
  // Here both the parse and the temporary file go wrong, and the parse error must still be
  // reported.
  r = s.shell(none + "-o out.c bad.pkg");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("** gribo: parse error."), std::string::npos);
  // a parse-only run and the structure dump write no parts
  r = s.shell(none + "-p a.pkg");
  EXPECT_EQ(r.status, 0);
  r = s.shell(none + "-P a.pkg");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.read("out.c"), "old binding\n");
  EXPECT_EQ(listing(s), "a.pkg bad.pkg out.c tmp ");
}

// The second case spells the same file in another way, so comparing the names as text would miss
// it. The last one has no existing file at all: both outputs name b.c, which must be refused
// before it is created.
TEST(OutputFiles, TheInputIsNeverOverwritten) {
  Scratch s;
  s.write("a.pkg", "int a;\n");
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-o", "a.pkg", "a.pkg"}, user_error("the output file 'a.pkg' is the input file")},
      {{"-o", "./a.pkg", "a.pkg"}, user_error("the output file './a.pkg' is the input file")},
      {{"-o", "b.c", "-H", "a.pkg", "a.pkg"}, user_error("the header file 'a.pkg' is the input file")},
      {{"-o", "b.c", "-H", "b.c", "a.pkg"}, user_error("the header file 'b.c' is the output file")},
  };
  for (const auto &c : cases) {
    Result r = s.run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    // The status and message alone would not prove that the input survived, so its text is read
    // back.
    EXPECT_EQ(s.read("a.pkg"), "int a;\n");
    EXPECT_FALSE(s.exists("b.c"));
  }
}

// The fault is met at different points: in the package named on the command line, in a file
// included with $<...>, in one read with ${...}, and on standard input, which has no file name and
// is described in words.
TEST(ReadErrors, InputsThatCannotBeReadAreNamed) {
  Scratch s;
  ASSERT_EQ(mkdir(s.path("dir").c_str(), 0755), 0);
  s.write("incdir.pkg", "int a;\n$<dir>\n");
  s.write("markdir.pkg", "int a;\n${dir}\n");
  // /proc/self/mem can be opened, but reading from its start fails because nothing is mapped at
  // address zero. This covers an error in the read and not in the open.
  struct {
    const char *script;
    std::string err;
  } cases[] = {
      {"\"$GRIBO\" -o out.c dir", user_error("Is a directory: dir")},
      {"\"$GRIBO\" -o out.c incdir.pkg", user_error("Is a directory: dir")},
      {"\"$GRIBO\" -o out.c markdir.pkg", user_error("Is a directory: dir")},
      {"\"$GRIBO\" -o out.c /proc/self/mem", user_error("Input/output error: /proc/self/mem")},
      {"\"$GRIBO\" -o out.c -n x <&-", user_error("Bad file descriptor: standard input")},
      {"\"$GRIBO\" -o out.c -n x < dir", user_error("Is a directory: standard input")},
  };
  for (const auto &c : cases) {
    Result r = s.shell(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
    EXPECT_FALSE(s.exists("out.c")) << c.script;
  }
}

#ifndef GRIBO_SANITIZED
// (the sanitizers reserve more address space than the limit allows)
TEST(ExitStatus, RunningOutOfMemoryIsAnErrorAndLeavesNoFile) {
  // The limit applies to the shell started for this run and the generator inside it, not to the
  // test process.
  Scratch s;
  // one construct (a module) whose tree outgrows the limit
  std::string many = "module m {\n";
  for (int i = 0; i < 40000; i++) many += "int f" + std::to_string(i) + " (int a, double b);\n";
  many += "}\n";
  s.write("many.pkg", many);
  s.write("out.c", "old binding\n");
  // ulimit -v counts in units of 1024 bytes, so 65536 allows 64 MiB of address space.
  Result r = s.shell("ulimit -v 65536; \"$GRIBO\" -o out.c many.pkg");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, user_error("not enough memory"));
  EXPECT_EQ(s.read("out.c"), "old binding\n");
  EXPECT_EQ(listing(s), "many.pkg out.c ");
}
#endif

// Where a construct that stops the run starts, in the file that holds it.
TEST(Messages, TheLocationOfTheConstructFollowsTheDocumentedText) {
  struct {
    const char *what;
    const char *main;
    const char *other;
    std::string where;
  } cases[] = {
      {"after comments over lines", "int a; /* one\ntwo\nthree */\n// four\n?\n", "", "a.pkg:5"},
      {"after dropped keywords", "int a;\nextern int f (int);\ninline int g (int);\n?\n", "", "a.pkg:4"},
      {"after a code block and verbatim lines", "$[\nx = 1\n\n$]\n$#include <x>\n\n?\n", "", "a.pkg:7"},
      {"in a module body", "int a;\nmodule m {\n int b;\n\n int (;\n}\n", "", "a.pkg:5"},
      {"in an included file", "int a;\n$<b.h>\n?\n", "int b;\n\nint (;\n", "b.h:3"},
      {"after an included file", "int a;\n$<b.h>\n\n?\n", "int b;\nint c;\n", "a.pkg:4"},
      {"in a marked header line", "${b.h}\n", "int b;\nint (; // gribo_export\n", "b.h:2"},
      {"in a marked region", "${b.h}\n", "/* gribo_begin */\nint b;\n\nint (;\n/* gribo_end */\n", "b.h:4"},
  };
  for (const auto &c : cases) {
    Scratch s;
    s.write("a.pkg", c.main);
    // The second file is written even when the case does not use it; it is then empty.
    s.write("b.h", c.other);
    Result r = s.run({"-o", "out.c", "a.pkg"});
    EXPECT_EQ(r.status, 1) << c.what;
    // The newline in front requires the location to be a line by itself, so a longer file name
    // ending in the same text does not match.
    std::string tail = "\n" + c.where + "\n";
    // A shorter message would make the subtraction below wrap around and substr throw, so the test
    // ends here instead.
    ASSERT_GE(r.err.size(), tail.size()) << c.what;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << c.what << ":\n" << r.err;
    EXPECT_EQ(r.err.find("\n** gribo: "), 0u) << c.what;
  }
}

// These errors concern an output file and not a piece of the package. The comparison is with the
// whole error text, so any code or location added after the message would fail it.
TEST(Messages, ErrorsOutsideAnyConstructShowNoCode) {
  Scratch s;
  s.write("a.pkg", "int a;\n");
  Result r = s.run({"-o", "no/dir/out.c", "a.pkg"});
  EXPECT_EQ(r.err, user_error("No such file or directory: no/dir/out.c"));
  // No package file is among the arguments; its text is given separately and -n supplies a name.
  r = s.run({"-n", "x", "-o", "/dev/full"}, "int a;\n");
  EXPECT_EQ(r.err, user_error("No space left on device: /dev/full"));
}

}  // namespace
