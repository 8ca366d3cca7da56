/*
 * Declares free functions over numbers and arrays, a Token class that is passed by value, and an
 * Account whose balance is a public field beside a private history.
 */
#ifndef EXCEPTIONS_H
#define EXCEPTIONS_H
#include <string>
#include <vector>

int element(int i);
double checked(double x);
void throw_int(void);
double sum_then_throw(int n, double v[]);
int calls(void);

/* An object whose copies fail once copies_fail is set. */
class Token {
 public:
  static bool copies_fail;
  int weight;
  Token(int w);
  Token(const Token &t);
  ~Token();
  Token &operator=(const Token &t);
};
extern Token current;
/* Takes the Token by value, so passing a named object runs the copy constructor before the body,
   and that copy can fail. */
int weigh(Token t);
void refuse_copies(bool on);

class Account {
 public:
  static int live;
  double balance;
  Account(double opening);
  ~Account();
  double withdraw(double amount);
  double &operator[](int i);

 private:
  std::vector<double> history;
};
#endif
