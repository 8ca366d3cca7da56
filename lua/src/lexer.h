// Tokenizer for chunk text.
#pragma once

#include "state.h"

namespace eng {

enum Token : int {
  TK_AND = 257,
  TK_BREAK,
  TK_DO,
  TK_ELSE,
  TK_ELSEIF,
  TK_END,
  TK_FOR,
  TK_FUNCTION,
  TK_IF,
  TK_LOCAL,
  TK_NIL,
  TK_NOT,
  TK_OR,
  TK_REPEAT,
  TK_RETURN,
  TK_THEN,
  TK_UNTIL,
  TK_WHILE,
  TK_NAME,
  TK_CONCAT,
  TK_DOTS,
  TK_EQ,
  TK_GE,
  TK_LE,
  TK_NE,
  TK_NUMBER,
  TK_STRING,
  TK_EOS
};
constexpr int NUM_RESERVED = TK_WHILE - TK_AND + 1;

struct TokenInfo {
  int tok;
  double num;
  TString *str;
};

struct FuncState;

struct LexState {
  lua_State *L;
  const char *p, *end;
  int current;  // current byte, or -1 at the end
  int linenumber;
  int lastline;     // line of the last token consumed
  TokenInfo t;      // current token
  TokenInfo ahead;  // look-ahead token (tok == TK_EOS + 1 when none)
  TString *source;
  char *buff;  // text of the token being read
  size_t bufflen, buffsize;
  FuncState *fs;
  int expdepth, blockdepth, funcdepth;  // nesting being read (see compiler.h)
};

void lex_setreserved(lua_State *L);
// Starts reading; the caller frees ls->buff afterwards (also after errors).
void lex_start(lua_State *L, LexState *ls, const char *buf, size_t size, TString *source);
void lex_next(LexState *ls);
void lex_lookahead(LexState *ls);
// Syntax error showing the current token.
[[noreturn]] void lex_error(LexState *ls, const char *msg);
// Syntax error showing the given token text.
[[noreturn]] void lex_errortext(LexState *ls, const char *msg, const char *token);
void lex_tokentext(LexState *ls, int tok, char *out, size_t outsize);

// Chunk name as shown in messages; bufsize is the size of out.
void chunk_id(char *out, const char *source, size_t bufsize);

}  // namespace eng
