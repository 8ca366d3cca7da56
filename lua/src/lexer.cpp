/*
 * Turns the text of a chunk into tokens, handed out one at a time in ls->t. lex_start sets up the
 * state and reads the first token; after that each lex_next takes over the token stored by
 * lex_lookahead or scans a new one. The scanner keeps one unconsumed character in current and
 * gathers the text of a token in buff, which is reused for the next. lex_setreserved has to run
 * before any scan, or keywords come out as plain names. Errors leave through call_error and do not
 * return.
 */
#include "lexer.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "calls.h"
#include "mem.h"
#include "strtab.h"

namespace eng {

// Indexed by token code minus TK_AND, so the order must follow the token codes, with the reserved
// words first.
static const char *const token_spelling[] = {
    "and", "break", "do", "else",   "elseif", "end",      "for",      "function", "if",     "local",
    "nil", "not",   "or", "repeat", "return", "then",     "until",    "while",    "<name>", "..",
    "...", "==",    ">=", "<=",     "~=",     "<number>", "<string>", "<eof>"};

constexpr int EOZ = -1;
// Marks an empty lookahead slot. TK_EOS cannot serve, because the end of the text may itself be
// looked ahead at.
constexpr int NO_AHEAD = TK_EOS + 1;

void lex_setreserved(lua_State *L) {
  for (int i = 0; i < NUM_RESERVED; i++) {
    TString *s = str_fixed(L, token_spelling[i]);
    // Stored one up so that 0 means an ordinary name: "do" at index 2 gets 3, and scan turns that
    // back into TK_AND + 2.
    s->reserved = uint8_t(i + 1);
  }
}

void chunk_id(char *out, const char *source, size_t bufsize) {
  size_t budget;
  if (*source == '=') {
    snprintf(out, bufsize, "%s", source + 1);
    return;
  }
  if (*source == '@') {
    // Leaves room for the fixed text and the terminator. A long name keeps its end: with 80 bytes
    // the budget is 67, so a name of 70 characters loses its first 3. The budgets are unsigned, so
    // bufsize must not be below 17.
    budget = bufsize - 13;
    const char *name = source + 1;
    size_t l = strlen(name);
    if (l > budget) snprintf(out, bufsize, "file `...%s'", name + (l - budget));
    else snprintf(out, bufsize, "file `%s'", name);
    return;
  }
  budget = bufsize - 17;
  // Shows only the first line of the source, with dots if more follows: "x = 1" and a second line
  // give string "x = 1...".
  size_t l = strcspn(source, "\n");
  bool cut = source[l] != '\0';
  if (l > budget) l = budget, cut = true;
  snprintf(out, bufsize, "string \"%.*s%s\"", int(l), source, cut ? "..." : "");
}

// The cast keeps byte 255 apart from EOZ (-1) and gives isdigit and its kin the range they
// require. The end is found by pointer, so a zero byte is ordinary input.
static inline void next_char(LexState *ls) { ls->current = ls->p < ls->end ? uint8_t(*ls->p++) : EOZ; }

static void save(LexState *ls, int c) {
  // Grows early enough that one byte stays free after the character saved here.
  if (ls->bufflen + 1 >= ls->buffsize) {
    size_t ns = ls->buffsize < 64 ? 64 : ls->buffsize * 2;
    ls->buff = static_cast<char *>(mem_realloc(ls->L, ls->buff, ls->buffsize, ns));
    ls->buffsize = ns;
  }
  ls->buff[ls->bufflen++] = char(c);
}

static inline void save_next(LexState *ls) {
  save(ls, ls->current);
  next_char(ls);
}

static void new_line(LexState *ls) {
  next_char(ls);
  if (ls->linenumber >= INT_MAX - 2) lex_error(ls, "too many lines in a chunk (limit=2147483645)");
  ls->linenumber++;
}

void lex_errortext(LexState *ls, const char *msg, const char *token) {
  char id[80];
  chunk_id(id, str_data(ls->source), sizeof id);
  char buf[400];
  snprintf(buf, sizeof buf, "%s;\n  last token read: `%.30s' at line %d in %s", msg, token, ls->linenumber,
           id);
  call_error(ls->L, buf, LUA_ERRSYNTAX);
}

// Text of the token being read (lexer errors).
[[noreturn]] static void lex_errorbuf(LexState *ls, const char *msg) {
  save(ls, '\0');
  lex_errortext(ls, msg, ls->buff);
}

void lex_tokentext(LexState *ls, int tok, char *out, size_t outsize) {
  // These tokens have no fixed spelling; their text is what the last scan left in buff, which is
  // null if nothing was ever saved.
  if (tok == TK_NAME || tok == TK_STRING || tok == TK_NUMBER) {
    snprintf(out, outsize, "%.*s", int(ls->bufflen), ls->buff ? ls->buff : "");
  } else if (tok >= TK_AND) {
    snprintf(out, outsize, "%s", token_spelling[tok - TK_AND]);
  } else {
    snprintf(out, outsize, "%c", tok);
  }
}

void lex_error(LexState *ls, const char *msg) {
  char tok[40];
  lex_tokentext(ls, ls->t.tok, tok, sizeof tok);
  lex_errortext(ls, msg, tok);
}

void lex_start(lua_State *L, LexState *ls, const char *buf, size_t size, TString *source) {
  ls->L = L;
  ls->p = buf;
  ls->end = buf + size;
  ls->linenumber = 1;
  ls->lastline = 1;
  ls->source = source;
  ls->buff = nullptr;
  ls->bufflen = ls->buffsize = 0;
  ls->fs = nullptr;
  // Must precede the lex_next below, which tests this slot.
  ls->ahead.tok = NO_AHEAD;
  ls->t.tok = 0;
  next_char(ls);
  // Skips a first line starting with '#' but leaves its newline for scan, so that line numbers
  // stay right.
  if (ls->current == '#')
    while (ls->current != '\n' && ls->current != EOZ) next_char(ls);
  lex_next(ls);
}

static void read_number(LexState *ls, bool dotfirst, TokenInfo *tk) {
  if (!dotfirst) {
    while (isdigit(ls->current)) save_next(ls);
    if (ls->current == '.') {
      save_next(ls);
      // Reports 1..2 as an error instead of choosing between a number and a concatenation.
      if (ls->current == '.') {
        save_next(ls);
        lex_errorbuf(ls, "ambiguous syntax (decimal point x string concatenation)");
      }
    }
  }
  while (isdigit(ls->current)) save_next(ls);
  if (ls->current == 'e' || ls->current == 'E') {
    save_next(ls);
    if (ls->current == '+' || ls->current == '-') save_next(ls);
    while (isdigit(ls->current)) save_next(ls);
  }
  // strtod needs the terminator, but it is taken off the count again so that bufflen remains the
  // length of the number.
  save(ls, '\0');
  ls->bufflen--;
  char *end;
  tk->num = strtod(ls->buff, &end);
  // strtod must use up the whole text: for 3e it stops after 1 of 2 characters, which is
  // malformed.
  if (end != ls->buff + ls->bufflen) lex_errorbuf(ls, "malformed number");
}

static void read_string(LexState *ls, int del, TokenInfo *tk) {
  save_next(ls);
  while (ls->current != del) {
    switch (ls->current) {
      case EOZ:
      case '\n': lex_errorbuf(ls, "unfinished string");
      case '\\': {
        // The backslash is dropped; only the decoded character goes into buff.
        next_char(ls);
        int c = ls->current;
        switch (c) {
          case 'a':
            save(ls, '\a');
            next_char(ls);
            break;
          case 'b':
            save(ls, '\b');
            next_char(ls);
            break;
          case 'f':
            save(ls, '\f');
            next_char(ls);
            break;
          case 'n':
            save(ls, '\n');
            next_char(ls);
            break;
          case 'r':
            save(ls, '\r');
            next_char(ls);
            break;
          case 't':
            save(ls, '\t');
            next_char(ls);
            break;
          case 'v':
            save(ls, '\v');
            next_char(ls);
            break;
          case '\n':
            save(ls, '\n');
            new_line(ls);
            break;
          // Nothing is consumed, so the outer loop meets EOZ next and raises the error.
          case EOZ: break;  // reported as unfinished
          default:
            if (isdigit(c)) {
              int v = 0;
              // Takes at most three decimal digits: \0651 is character 65 followed by the digit 1.
              for (int i = 0; i < 3 && isdigit(ls->current); i++) {
                v = v * 10 + (ls->current - '0');
                next_char(ls);
              }
              if (v > 255) lex_errorbuf(ls, "escape sequence too large");
              save(ls, v);
            } else {
              save_next(ls);
            }
        }
        break;
      }
      default: save_next(ls);
    }
  }
  save_next(ls);
  // buff includes both quotes, so an input of "ab" has bufflen 4 and yields the 2 characters from
  // index 1.
  tk->str = str_new(ls->L, ls->buff + 1, ls->bufflen - 2);
}

static void read_long_string(LexState *ls, TokenInfo *tk) {
  // scan moved past the first bracket without saving it; it is put back so that both opening
  // brackets are in buff.
  save(ls, '[');
  save_next(ls);
  int depth = 0;
  for (;;) {
    switch (ls->current) {
      case EOZ: lex_errorbuf(ls, "unfinished long string");
      case '[':
        save_next(ls);
        if (ls->current == '[') {
          save_next(ls);
          // Inner pairs nest: in [[a[[b]]c]] the first ]] takes depth from 1 to 0 and the second
          // ends the string, giving a[[b]]c.
          depth++;
        }
        break;
      case ']':
        save_next(ls);
        if (ls->current == ']') {
          save_next(ls);
          if (depth == 0) goto done;
          depth--;
        }
        break;
      case '\n':
        save(ls, '\n');
        new_line(ls);
        break;
      default: save_next(ls);
    }
  }
done:
  tk->str = str_new(ls->L, ls->buff + 2, ls->bufflen - 4);
}

static int scan(LexState *ls, TokenInfo *tk) {
  for (;;) {
    // Each pass starts a fresh token; blanks and comments come back here through continue.
    ls->bufflen = 0;
    int c = ls->current;
    switch (c) {
      case '\n': new_line(ls); continue;
      case ' ':
      case '\t':
      case '\r': next_char(ls); continue;
      case '-':
        next_char(ls);
        if (ls->current != '-') return '-';
        while (ls->current != '\n' && ls->current != EOZ) next_char(ls);
        continue;
      case '[':
        next_char(ls);
        if (ls->current != '[') return '[';
        read_long_string(ls, tk);
        return TK_STRING;
      case '=':
        next_char(ls);
        if (ls->current != '=') return '=';
        next_char(ls);
        return TK_EQ;
      case '<':
        next_char(ls);
        if (ls->current != '=') return '<';
        next_char(ls);
        return TK_LE;
      case '>':
        next_char(ls);
        if (ls->current != '=') return '>';
        next_char(ls);
        return TK_GE;
      case '~':
        next_char(ls);
        if (ls->current != '=') return '~';
        next_char(ls);
        return TK_NE;
      case '"':
      case '\'': read_string(ls, c, tk); return TK_STRING;
      case '.':
        // Saved because a number may follow: for .5 read_number finds the dot already in buff.
        save_next(ls);
        if (ls->current == '.') {
          save_next(ls);
          if (ls->current == '.') {
            save_next(ls);
            return TK_DOTS;
          }
          return TK_CONCAT;
        }
        if (!isdigit(ls->current)) return '.';
        read_number(ls, true, tk);
        return TK_NUMBER;
      case EOZ: return TK_EOS;
      case '$': lex_errortext(ls, "unexpected `$' (pragmas are no longer supported)", "$");
      default:
        if (isdigit(c)) {
          read_number(ls, false, tk);
          return TK_NUMBER;
        }
        if (isalpha(c) || c == '_') {
          do save_next(ls);
          while (isalnum(ls->current) || ls->current == '_');
          TString *s = str_new(ls->L, ls->buff, ls->bufflen);
          // Works because str_new returns the same string object that lex_setreserved marked.
          if (s->reserved) return TK_AND + s->reserved - 1;
          tk->str = s;
          return TK_NAME;
        }
        if (iscntrl(c)) {
          char t[8];
          snprintf(t, sizeof t, "0x%02X", c);
          lex_errortext(ls, "invalid control char", t);
        }
        // Any other character is its own token code, such as '+'.
        next_char(ls);
        return c;
    }
  }
}

void lex_next(LexState *ls) {
  // Taken before the scan, which may cross newlines.
  ls->lastline = ls->linenumber;
  if (ls->ahead.tok != NO_AHEAD) {
    ls->t = ls->ahead;
    ls->ahead.tok = NO_AHEAD;
  } else {
    ls->t.tok = scan(ls, &ls->t);
  }
}

// Holds a single token and leaves ls->t alone; a second call before lex_next would overwrite the
// first.
void lex_lookahead(LexState *ls) { ls->ahead.tok = scan(ls, &ls->ahead); }

}  // namespace eng
