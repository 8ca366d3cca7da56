// Shared structures of the parser and the code generator.
#pragma once

#include "lexer.h"
#include "opcodes.h"

namespace eng {

constexpr int MAX_REGS = 250;
constexpr int MAX_LOCALS = 200;
constexpr int MAX_PARAMS = 100;
constexpr int MAX_UPVALS = 32;
// Nesting limits keep the recursive parser and code generator within a
// bounded C stack. Chains of operators at one level are loops, not
// recursion, and have no limit of their own.
constexpr int MAX_EXP_NEST = 250;     // expressions nested in one another, across functions
constexpr int MAX_BLOCK_NEST = 1000;  // blocks nested in the chunk, function bodies included
constexpr int MAX_FUNC_NEST = 200;    // function bodies nested in one another
constexpr int MAX_HEIGHT = 500;       // levels of recursion the code generator needs for a tree
constexpr int CONCAT_CHUNK = 128;     // operands joined by one CONCAT; longer chains join in steps
constexpr int LIST_FLUSH = 32;        // constructor items stored per SETLIST
constexpr int NO_JUMP = -1;

// Bump allocator for expression nodes; freed when the compile ends.
struct Arena {
  struct Block {
    Block *prev;
    size_t size, used;
  };
  Block *head = nullptr;
  lua_State *L = nullptr;
};
void *arena_alloc(Arena *a, size_t n);
void arena_release(Arena *a);

enum ExpKind : uint8_t {
  E_NIL,
  E_NUM,
  E_STR,
  E_LOCAL,
  E_UPVAL,
  E_GLOBAL,
  E_INDEX,
  E_CALL,
  E_FUNC,
  E_BINOP,
  E_UNOP,
  E_AND,
  E_OR,
  E_CONCAT,
  E_CTOR,
  E_RECITEM
};

// Each node carries the line of the token that was consumed last when its
// code is due: the end of the node, or for an operand that only names a
// value (a variable, a constant, an indexed field) the point where its user
// takes it over (the operator after it, the `.', `[' or `:' that follows).
// Code is emitted from the tree later, but every instruction gets the line
// it would have if it were emitted while reading.
struct Exp {
  ExpKind kind;
  uint8_t op;  // E_BINOP / E_UNOP: the value-producing opcode
  int line;
  int opline;  // E_AND / E_OR: the test after the left operand; E_CALL o:m: the SELF;
               // E_CTOR: the last store of list items
  int info;    // E_LOCAL register, E_UPVAL index, E_FUNC prototype index,
               // E_CTOR number of list items
  int n;       // number of items in `list`; E_CTOR: number of fields
  int height;  // recursion the code generator needs below this node
  double num;
  TString *str;  // E_STR, E_GLOBAL name, E_CALL method name (o:m)
  Exp *a, *b;    // operands; E_INDEX object/key; E_CALL callee or object
  Exp *list;     // E_CALL args, E_CONCAT operands, E_CTOR items, E_FUNC upvalue sources
  Exp *next;     // next item of a list
};

struct BlockScope {
  BlockScope *prev;
  int nactvar;
  bool isloop;
  int breaklist;
};

struct UpvalDesc {
  TString *name;
  bool global;  // read from the globals when the closure is made
  int reg;      // register of the enclosing function otherwise
};

struct FuncState {
  Proto *f;
  FuncState *prev;
  LexState *ls;
  Table *kmap;  // constant -> index
  int nilk;     // index of the nil constant, or -1
  int pc, nk, np, nlocvars;
  int lastline;  // line of the last instruction: lines never go back within a function
  int freereg;
  int nactvar;
  int actvar[MAX_LOCALS];  // f->locvars index of each active local
  int nups;
  UpvalDesc ups[MAX_UPVALS];
  BlockScope *bl;
};

// code generation (codegen.cpp)
int cg_emit(FuncState *fs, Instruction i, int line);
int cg_jump(FuncState *fs, int line);
void cg_patch(FuncState *fs, int list, int target);
void cg_patchhere(FuncState *fs, int list);
int cg_concatjumps(FuncState *fs, int l1, int l2);
int cg_label(FuncState *fs);
void cg_reserve(FuncState *fs, int n);
int cg_stringk(FuncState *fs, TString *s);
int cg_numberk(FuncState *fs, double n);

void cg_toreg(FuncState *fs, Exp *e, int reg);
int cg_tonextreg(FuncState *fs, Exp *e);
int cg_toanyreg(FuncState *fs, Exp *e);
int cg_tork(FuncState *fs, Exp *e);
// Evaluates a list into consecutive registers from freereg, adjusted to
// want values (LUA_MULTRET: all, leaving the count open). Returns true if
// the count is open.
bool cg_explist(FuncState *fs, Exp *list, int want);
int cg_call(FuncState *fs, Exp *e, int nresults);
int cg_jumpiffalse(FuncState *fs, Exp *e);
int cg_jumpiftrue(FuncState *fs, Exp *e);
bool cg_multistep(const Exp *e);

[[noreturn]] void cg_error(FuncState *fs, const char *msg);

}  // namespace eng
