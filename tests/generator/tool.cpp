/*
 * Gives a test a throwaway directory under /tmp and runs commands in it as child processes. Both
 * ways of starting one, the tool with arguments or a shell script, end in exec, which feeds stdin
 * from a file, sends the two output streams to files and reads these back once the child has
 * ended. The capture files .stdin, .stdout and .stderr lie in the same directory and are
 * overwritten by the next run.
 */
#include "tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

Scratch::Scratch() {
  char tmpl[] = "/tmp/gribo-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
}

Scratch::~Scratch() {
  std::string cmd = "rm -rf '" + dir_ + "'";
  if (std::system(cmd.c_str()) != 0) {}
}

void Scratch::write(const std::string &name, const std::string &text) const {
  std::ofstream f(path(name), std::ios::binary);
  f << text;
}

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Scratch::read(const std::string &name) const { return read_file(path(name)); }

bool Scratch::exists(const std::string &name) const {
  struct stat st;
  return stat(path(name).c_str(), &st) == 0;
}

Result Scratch::run(const std::vector<std::string> &args, const std::string &input) const {
  std::vector<std::string> argv{GRIBO_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  return exec(argv, input);
}

Result Scratch::shell(const std::string &script, const std::string &input) const {
  return exec({"/bin/sh", "-c", "GRIBO='" GRIBO_TOOL "'; " + script}, input);
}

Result Scratch::exec(const std::vector<std::string> &args, const std::string &input) const {
  const std::string in = path(".stdin"), out = path(".stdout"), err = path(".stderr");
  write(".stdin", input);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(127);
    int fi = open(in.c_str(), O_RDONLY);
    int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fi, 0);
    dup2(fo, 1);
    dup2(fe, 2);
    std::vector<char *> argv;
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers inherited from the
    // test process.
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  Result r;
  // A child ended by a signal gets 128 plus its number, as in a shell: signal 11 gives 139.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = read(".stdout");
  r.err = read(".stderr");
  return r;
}

std::string undate(const std::string &text) {
  const std::string mark = "** Generated automatically by gribo 4.0a on ";
  std::string s = text;
  size_t p = 0;
  while ((p = s.find(mark, p)) != std::string::npos) {
    size_t b = p + mark.size();
    size_t e = s.find(".\n", b);
    if (e == std::string::npos) break;
    // The search goes on behind the mark, so the same head is not found twice.
    s.replace(b, e - b, "DATE");
    p = b;
  }
  return s;
}
