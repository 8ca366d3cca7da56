// Runs the gribo tool in a scratch directory and captures what it writes.
#pragma once

#include <string>
#include <vector>

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// A fresh directory, removed when the object goes.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  const std::string &dir() const { return dir_; }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  void write(const std::string &name, const std::string &text) const;
  std::string read(const std::string &name) const;
  bool exists(const std::string &name) const;
  // Runs the tool with args in this directory, stdin fed from input.
  Result run(const std::vector<std::string> &args, const std::string &input = "") const;
  // Runs a shell script in this directory, with $GRIBO naming the tool.
  Result shell(const std::string &script, const std::string &input = "") const;

 private:
  Result exec(const std::vector<std::string> &argv, const std::string &input) const;
  std::string dir_;
};

std::string read_file(const std::string &path);
// The binding or header text with the date of its head comment replaced by DATE.
std::string undate(const std::string &text);
