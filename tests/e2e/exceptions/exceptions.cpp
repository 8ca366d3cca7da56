/*
 * Throws from functions, constructors, copies and operators, with counters that survive the
 * failures. refuse_copies sets a shared flag that makes Token copies and assignments throw until
 * it is cleared.
 */
#include "exceptions.h"

#include <stdexcept>

static int count = 0;

int element(int i) {
  std::vector<int> v = {1, 2, 3};
  // Counted before at throws std::out_of_range for i outside 0 to 2, so failed calls count too.
  count++;
  return v.at(i);
}

double checked(double x) {
  std::string why = "negative: ";
  if (x < 0) throw std::invalid_argument(why + "x");
  return x;
}

void throw_int(void) { throw 42; }

double sum_then_throw(int n, double v[]) {
  double s = 0;
  for (int i = 0; i < n; i++) s += v[i];
  throw std::runtime_error("sum was " + std::to_string((int)s));
}

int calls(void) { return count; }

int Account::live = 0;

Account::Account(double opening) : balance(opening), history(1, opening) {
  // Thrown before live++; no destructor runs for a failed construction, so the count stays
  // balanced.
  if (opening < 0) throw std::domain_error("no negative opening");
  live++;
}

Account::~Account() { live--; }

double Account::withdraw(double amount) {
  if (amount > balance) throw std::range_error("insufficient funds");
  balance -= amount;
  history.push_back(-amount);
  return balance;
}

double &Account::operator[](int i) { return history.at(i); }

bool Token::copies_fail = false;

Token::Token(int w) : weight(w) {}

Token::Token(const Token &t) : weight(t.weight) {
  if (copies_fail) throw std::runtime_error("copy refused");
}

int weigh(Token t) { return t.weight; }

void refuse_copies(bool on) { Token::copies_fail = on; }
Token::~Token() {}

Token &Token::operator=(const Token &t) {
  // Checked before the copy, so a refused assignment leaves weight unchanged.
  if (copies_fail) throw std::runtime_error("assignment refused");
  weight = t.weight;
  return *this;
}

Token current(1);
