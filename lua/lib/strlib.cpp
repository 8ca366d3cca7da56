/*
 * strlib.cpp -- string library: substrings, case, repetition, patterns, format.
 */
#include <ctype.h>
#include <limits.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "lauxlib.h"
#include "lualib.h"
#include "libutil.h"
#include "luaext.h"

/* Longest string the library builds (lengths are ints in many callers). */
#define STR_MAXRESULT ((size_t)INT_MAX)

static inline unsigned char uchar(char c) { return (unsigned char)c; }

/* A relative position: negatives count from the end (-1 is the last byte). */
static long str_posrelat(long pos, size_t len) { return pos >= 0 ? pos : (long)len + pos + 1; }

static int str_len(lua_State *L) {
  size_t l;
  luaL_check_lstr(L, 1, &l);
  lua_pushnumber(L, (double)l);
  return 1;
}

static int str_sub(lua_State *L) {
  size_t l;
  const char *s = luaL_check_lstr(L, 1, &l);
  long start = str_posrelat(libU_checklong(L, 2), l);
  long end = str_posrelat(libU_optlong(L, 3, -1), l);
  if (start < 1) start = 1;
  if (end > (long)l) end = (long)l;
  if (start <= end) lua_pushlstring(L, s + start - 1, (size_t)(end - start + 1));
  else lua_pushlstring(L, "", 0);
  return 1;
}

static int str_mapcase(lua_State *L, int (*map)(int)) {
  size_t l;
  const char *s = luaL_check_lstr(L, 1, &l);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (size_t i = 0; i < l; i++) luaL_putchar(&b, map(uchar(s[i])));
  luaL_pushresult(&b);
  return 1;
}

static int str_lower(lua_State *L) { return str_mapcase(L, tolower); }
static int str_upper(lua_State *L) { return str_mapcase(L, toupper); }

static int str_rep(lua_State *L) {
  size_t l;
  const char *s = luaL_check_lstr(L, 1, &l);
  int n = libU_checkint(L, 2);
  if (n <= 0 || l == 0) {
    lua_pushlstring(L, "", 0);
    return 1;
  }
  if (l > STR_MAXRESULT / (size_t)n) lua_error(L, "resulting string too large in `strrep'");
  size_t total = l * (size_t)n;
  /* a collectable scratch block, so an error while pushing leaks nothing */
  char *block = (char *)lua_newuserdata(L, total);
  for (size_t i = 0; i < total; i += l) memcpy(block + i, s, l);
  lua_pushlstring(L, block, total);
  return 1;
}

static int str_byte(lua_State *L) {
  size_t l;
  const char *s = luaL_check_lstr(L, 1, &l);
  long pos = str_posrelat(libU_optlong(L, 2, 1), l);
  luaL_arg_check(L, 0 < pos && (size_t)pos <= l, 2, "out of range");
  lua_pushnumber(L, uchar(s[pos - 1]));
  return 1;
}

static int str_char(lua_State *L) {
  int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; i++) {
    int c = libU_checkint(L, i);
    luaL_arg_check(L, uchar((char)c) == c, i, "invalid value");
    luaL_putchar(&b, c);
  }
  luaL_pushresult(&b);
  return 1;
}

/*
 * Pattern matching. The pattern is a C string; the subject is a counted
 * byte range. Matching backtracks by recursion over pattern items.
 */

#define MAXCAPTURES 32
#define CAP_UNFINISHED (-1)
#define MAXMATCHDEPTH 1000 /* recursion bound: one level per pattern item or so */

/* The bytes that make a pattern more than a plain string. */
static inline int is_special(int c) {
  switch (c) {
    case '^':
    case '$':
    case '*':
    case '+':
    case '?':
    case '.':
    case '(':
    case '[':
    case '%':
    case '-': return 1;
    default: return 0;
  }
}

/* A set of bytes, a bit each. */
struct ByteSet {
  unsigned int w[8];
};

static inline int bs_has(const ByteSet *b, int c) { return (b->w[c >> 5] >> (c & 31)) & 1; }
static inline void bs_add(ByteSet *b, int c) { b->w[c >> 5] |= 1u << (c & 31); }

/* Adds the bytes lo..hi (none when lo > hi). */
static void bs_addrange(ByteSet *b, int lo, int hi) {
  for (int c = lo; c <= hi;) {
    int last = c | 31; /* the last byte of c's word */
    if (last > hi) last = hi;
    b->w[c >> 5] |= (~0u >> (31 - (last & 31))) & (~0u << (c & 31));
    c = last + 1;
  }
}

/* Adds the bytes of a, or of its complement. */
static inline void bs_addall(ByteSet *b, const ByteSet *a, int complement) {
  unsigned int flip = complement ? ~0u : 0u;
  for (int i = 0; i < 8; i++) b->w[i] |= a->w[i] ^ flip;
}

/* The bytes of each class letter in one locale: letter i's set is there
   once bit i of `built' is. */
#define CLASS_COUNT 10

struct ClassSets {
  unsigned int built;
  ByteSet of[CLASS_COUNT];
};

/* A set of one search with the bytes it holds: a backtracking match tests
   the same bytes against the same sets again and again. The first
   SET_MEMOS sets reached are kept; others are decoded at each test. */
#define SET_MEMOS 4

struct SetMemo {
  const char *p;  /* the set's `[' */
  const char *ec; /* its closing `]' */
  int classes;    /* in holds bytes of class letters */
  ByteSet in;
};

struct MatchState {
  const char *src_init;
  const char *src_end;
  lua_State *L;
  int level;         /* captures opened so far */
  unsigned int open; /* bit i: capture i is not closed yet */
  int depth;
  int nsets;
  ClassSets *classes;       /* of the locale, once a search needs them */
  unsigned int classes_gen; /* the shared sets' generation then */
  unsigned int class_uses;  /* class letters' bytes added so far */
  ClassSets own;            /* for a thread with its own locale */
  struct {
    const char *init;
    long len;
  } capture[MAXCAPTURES];
  SetMemo sets[SET_MEMOS];
};

static const char *match(MatchState *ms, const char *s, const char *p);

static inline void depth_enter(MatchState *ms) {
  if (++ms->depth > MAXMATCHDEPTH) lua_error(ms->L, "pattern too complex");
}

/* p is just after a `['; its closing `]', or NULL when there is none. */
static const char *set_close(const char *p) {
  if (*p == '^') p++;
  do { /* the first character is always part of the set (`[]]') */
    if (*p == '\0') return NULL;
    if (*p++ == '%' && *p != '\0') p++;
  } while (*p != ']');
  return p;
}

/* p is at a `%': the end of its item. */
static inline const char *escape_end(lua_State *L, const char *p) {
  if (p[1] == '\0') lua_error(L, "malformed pattern (ends with `%')");
  return p + 2;
}

static const char *class_end(lua_State *L, const char *p) {
  switch (*p++) {
    case '%': return escape_end(L, p - 1);
    case '[': {
      const char *close = set_close(p);
      if (!close) lua_error(L, "malformed pattern (missing `]')");
      return close + 1;
    }
    default: return p;
  }
}

const char *luaI_classend(lua_State *L, const char *p) { return class_end(L, p); }

/* The class letters and the test of byte c each stands for; an upper-case
   letter is the complement of its lower-case class. */
#define CLASS_LETTERS(X) \
  X('a', isalpha(c))     \
  X('c', iscntrl(c))     \
  X('d', isdigit(c))     \
  X('l', islower(c))     \
  X('p', ispunct(c))     \
  X('s', isspace(c))     \
  X('u', isupper(c))     \
  X('w', isalnum(c))     \
  X('x', isxdigit(c))    \
  X('z', c == 0)

__attribute__((always_inline)) static inline int class_match(int c, int cl) {
  int res;
  switch (cl) {
#define MATCH_CASE(letter, test) \
  case letter:                   \
  case letter - 'a' + 'A': res = (test); break;
    CLASS_LETTERS(MATCH_CASE)
#undef MATCH_CASE
    default: return cl == c; /* `%y' is a literal `y' */
  }
  res = res != 0;
  return cl < 'a' ? !res : res;
}

/* p is at `[', ec at the closing `]'. set_fill reads a set the same way. */
static int set_match(int c, const char *p, const char *ec) {
  int found = 1;
  p++;
  if (*p == '^') {
    found = 0;
    p++;
  }
  while (p < ec) {
    if (*p == '%') {
      p++;
      if (class_match(c, uchar(*p))) return found;
      p++;
    } else if (p[1] == '-' && p + 2 < ec) {
      if (uchar(p[0]) <= c && c <= uchar(p[2])) return found;
      p += 3;
    } else {
      if (uchar(*p) == c) return found;
      p++;
    }
  }
  return !found;
}

/* Is `%cl' a class, whose bytes depend on the locale? */
static inline int is_class_letter(int cl) {
  switch (cl | 0x20) {
#define LETTER_CASE(letter, test) case letter:
    CLASS_LETTERS(LETTER_CASE)
#undef LETTER_CASE
    return 1;
    default: return 0;
  }
}

/* Does byte c match the single-character class p..ep? */
static inline int class_single(int c, const char *p, const char *ep) {
  switch (*p) {
    case '.': return 1;
    case '%': return class_match(c, uchar(p[1]));
    case '[': return set_match(c, p, ep - 1);
    default: return uchar(*p) == c;
  }
}

int luaI_singlematch(int c, const char *p, const char *ep) { return class_single(c, p, ep); }

static SetMemo *set_memo_add(MatchState *ms, const char *p, const char *ec);

/* The memo of the set at p (its `]' at ec, or NULL: found here), or NULL
   when the set is malformed or no memo is left. */
static inline SetMemo *set_memo(MatchState *ms, const char *p, const char *ec) {
  for (int i = 0; i < ms->nsets; i++)
    if (ms->sets[i].p == p) return &ms->sets[i];
  return set_memo_add(ms, p, ec);
}

/* The locale the classes are tested in: the global one (setlocale) by
   the name of its character classes, the thread's (uselocale) by its
   handle, which is only compared. */
#define LOCALE_NAME_MAX 128

struct LocaleMark {
  locale_t thread;
  char name[LOCALE_NAME_MAX]; /* "" when unknown or too long */
};

static void locale_mark(LocaleMark *m) {
  m->thread = uselocale((locale_t)0);
  const char *name = setlocale(LC_CTYPE, NULL);
  size_t l = name ? strlen(name) : LOCALE_NAME_MAX;
  if (l < LOCALE_NAME_MAX) memcpy(m->name, name, l + 1);
  else m->name[0] = '\0';
}

/* The class sets of the global locale, kept across searches under the
   name of its character classes; gen counts the times they were begun
   anew, so that a search whose locale changed meanwhile finds out. */
struct ClassCache {
  char name[LOCALE_NAME_MAX];
  unsigned int gen;
  ClassSets sets;
};

static thread_local ClassCache class_cache;

/* strcmp(a, b) == 0 for the short names of locales. */
static inline int same_name(const char *a, const char *b) {
  while (*a == *b && *a) a++, b++;
  return *a == *b;
}

/* The class sets for the locale now: the kept ones when the thread uses
   the global locale and its name is known, else the search's own. */
static ClassSets *class_sets(MatchState *ms) {
  if (ms->classes && (ms->classes == &ms->own || ms->classes_gen == class_cache.gen)) return ms->classes;
  if (uselocale((locale_t)0) == LC_GLOBAL_LOCALE) {
    const char *name = setlocale(LC_CTYPE, NULL);
    int known = name && name[0] && same_name(class_cache.name, name);
    size_t l;
    if (!known && name && name[0] && (l = strlen(name)) < LOCALE_NAME_MAX) {
      memcpy(class_cache.name, name, l + 1);
      class_cache.sets.built = 0;
      class_cache.gen++;
      known = 1;
    }
    if (known) {
      ms->classes_gen = class_cache.gen;
      return ms->classes = &class_cache.sets;
    }
  }
  if (ms->classes != &ms->own) ms->own.built = 0;
  return ms->classes = &ms->own;
}

/* The index in ClassSets of each lower-case class letter, from 'a'. */
struct ClassIndex {
  signed char of[26];
};

static constexpr ClassIndex class_index_table() {
  ClassIndex t = {};
  int i = 0;
#define INDEX_ENTRY(letter, test) t.of[letter - 'a'] = (signed char)i++;
  CLASS_LETTERS(INDEX_ENTRY)
#undef INDEX_ENTRY
  return t;
}

static constexpr ClassIndex class_indices = class_index_table();

/* Adds the bytes of class letter cl (upper case: outside it). */
static void add_class(MatchState *ms, ByteSet *b, int cl) {
  ClassSets *cs = class_sets(ms);
  ms->class_uses++;
  int i = class_indices.of[(cl | 0x20) - 'a'];
  ByteSet *of = &cs->of[i];
  if (!(cs->built & (1u << i))) {
    memset(of, 0, sizeof *of);
    for (int c = 0; c < 256; c++)
      if (class_match(c, cl | 0x20)) bs_add(of, c);
    cs->built |= 1u << i;
  }
  bs_addall(b, of, cl < 'a');
}

/* Fills the memo with the bytes of its set, reading the set as set_match
   does. */
static void set_fill(MatchState *ms, SetMemo *m) {
  const char *p = m->p + 1, *ec = m->ec;
  unsigned int uses = ms->class_uses;
  ByteSet in = {};
  int negated = *p == '^';
  if (negated) p++;
  while (p < ec) {
    int lo = uchar(*p), hi = lo;
    if (*p == '%') {
      lo = hi = uchar(p[1]); /* an escaped byte */
      p += 2;
      if (is_class_letter(lo)) {
        add_class(ms, &in, lo);
        continue;
      }
    } else if (p[1] == '-' && p + 2 < ec) {
      hi = uchar(p[2]);
      p += 3;
    } else {
      p++;
    }
    bs_addrange(&in, lo, hi);
  }
  memset(&m->in, 0, sizeof m->in);
  bs_addall(&m->in, &in, negated);
  m->classes = ms->class_uses != uses;
}

/*
 * Facts about pattern texts kept across searches, per thread: the bytes
 * of a set and the lead of a pattern's rest. A fact is keyed by the bytes
 * of its text, so that a pattern made where a freed one was is never
 * taken for it. A fact that holds bytes of class letters is kept only
 * when they came from the shared class sets, and holds while their
 * generation is the same.
 */
#define FACT_SLOTS 128
#define FACT_TEXTMAX 64

struct FactKey {
  size_t len;       /* 0: no fact */
  unsigned int gen; /* the class sets' generation, 0: no class bytes */
  char text[FACT_TEXTMAX];
};

static inline unsigned int fact_slot(const char *p) {
  uintptr_t a = (uintptr_t)p;
  return (unsigned int)(a ^ (a >> 6) ^ (a >> 12)) & (FACT_SLOTS - 1);
}

/* Does the text from p on begin with key k's (strncmp stops at p's end)? */
static inline int fact_begins(const FactKey *k, const char *p) {
  return k->len > 0 && strncmp(k->text, p, k->len) == 0;
}

/* Does key k's fact hold for the classes of the locale now? */
static inline int fact_current(MatchState *ms, const FactKey *k) {
  return k->gen == 0 || (class_sets(ms) == &class_cache.sets && class_cache.gen == k->gen);
}

/* Makes k the key of the fact just built from p..p+len, whose building
   began when ms->class_uses was uses; 0 when it cannot be kept. */
static int fact_keep(MatchState *ms, FactKey *k, const char *p, size_t len, unsigned int uses) {
  unsigned int gen = 0;
  if (ms->class_uses != uses) {
    if (ms->classes != &class_cache.sets) {
      k->len = 0;
      return 0;
    }
    gen = ms->classes_gen;
  }
  k->len = len;
  k->gen = gen;
  memcpy(k->text, p, len);
  return 1;
}

struct SetFact {
  FactKey key;
  ByteSet in;
};

static thread_local SetFact set_facts[FACT_SLOTS];

static SetMemo *set_memo_add(MatchState *ms, const char *p, const char *ec) {
  if (ms->nsets == SET_MEMOS) return NULL;
  SetFact *f = &set_facts[fact_slot(p)];
  /* a kept set's text that p begins with is p's whole set: set_close
     reads no byte after the `]' */
  int kept = fact_begins(&f->key, p) && fact_current(ms, &f->key);
  if (kept) ec = p + f->key.len - 1;
  else if (!ec && !(ec = set_close(p + 1))) return NULL;
  SetMemo *m = &ms->sets[ms->nsets++];
  m->p = p;
  m->ec = ec;
  if (kept) {
    m->in = f->in;
    m->classes = f->key.gen != 0;
    return m;
  }
  unsigned int uses = ms->class_uses;
  set_fill(ms, m);
  size_t len = (size_t)(ec - p) + 1;
  if (len <= FACT_TEXTMAX && fact_keep(ms, &f->key, p, len, uses)) f->in = m->in;
  return m;
}

static inline int memo_match(const SetMemo *m, int c) { return bs_has(&m->in, c); }

/* class_single within a search, with the memo m of a set (or NULL). */
static inline int class_test(SetMemo *m, int c, const char *p, const char *ep) {
  return m ? memo_match(m, c) : class_single(c, p, ep);
}

/* class_end within a search; *m is the memo of a set (else NULL). */
static inline const char *item_end(MatchState *ms, const char *p, SetMemo **m) {
  *m = NULL;
  if (*p == '[' && (*m = set_memo(ms, p, NULL))) return (*m)->ec + 1;
  return class_end(ms->L, p);
}

/* The memo of the set an item's class is, or NULL. */
static inline SetMemo *item_memo(MatchState *ms, const char *p, const char *ep) {
  return *p == '[' ? set_memo(ms, p, ep - 1) : NULL;
}

static inline int single_match(MatchState *ms, const char *s, const char *p, const char *ep) {
  return s < ms->src_end && class_test(item_memo(ms, p, ep), uchar(*s), p, ep);
}

static const char *match_balance(MatchState *ms, const char *s, const char *p) {
  if (p[0] == '\0' || p[1] == '\0') lua_error(ms->L, "unbalanced pattern");
  if (s >= ms->src_end || *s != p[0]) return NULL;
  int open = p[0], close = p[1];
  int depth = 1;
  while (++s < ms->src_end) {
    if (*s == close) {
      if (--depth == 0) return s + 1;
    } else if (*s == open) {
      depth++;
    }
  }
  return NULL;
}

static int capture_index(MatchState *ms, int c) {
  int l = c - '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == CAP_UNFINISHED)
    lua_error(ms->L, "invalid capture index");
  return l;
}

static const char *match_backref(MatchState *ms, const char *s, int c) {
  int l = capture_index(ms, c);
  size_t len = (size_t)ms->capture[l].len;
  if ((size_t)(ms->src_end - s) >= len && memcmp(ms->capture[l].init, s, len) == 0) return s + len;
  return NULL;
}

/* The end of the run of bytes from s on that each satisfy test. */
template <class Test>
static inline const char *run_while(const char *s, const char *end, Test test) {
  while (s < end && test(uchar(*s))) s++;
  return s;
}

/* A run of a class letter's bytes; upper case: of the bytes outside it. */
template <class Test>
static inline const char *run_class(const char *s, const char *end, int cl, Test test) {
  if (cl < 'a') return run_while(s, end, [test](int c) { return !test(c); });
  return run_while(s, end, [test](int c) { return test(c) != 0; });
}

/* The end of the longest run of bytes from s that match the class p..ep:
   the class is decoded once, not once per byte. */
static const char *class_run(MatchState *ms, const char *s, const char *p, const char *ep) {
  const char *end = ms->src_end;
  switch (*p) {
    case '.': return end;
    case '[': {
      SetMemo *m = set_memo(ms, p, ep - 1);
      if (m) return run_while(s, end, [m](int c) { return memo_match(m, c); });
      return run_while(s, end, [p, ep](int c) { return set_match(c, p, ep - 1); });
    }
    case '%': break;
    default: return run_while(s, end, [p](int c) { return c == uchar(*p); });
  }
  int cl = uchar(p[1]);
  switch (cl) {
#define RUN_CASE(letter, test) \
  case letter:                 \
  case letter - 'a' + 'A': return run_class(s, end, cl, [](int c) { return (test); });
    CLASS_LETTERS(RUN_CASE)
#undef RUN_CASE
    default: return run_while(s, end, [cl](int c) { return c == cl; });
  }
}

/* The item at p when it is a single class (with or without a suffix);
   its class ends at *ep. Else NULL, also for a malformed item, which the
   match itself reports. */
static const char *class_item(MatchState *ms, const char *p, const char **ep) {
  const char *e;
  switch (*p) {
    case '\0':
    case '(':
    case ')': return NULL;
    case '$':
      if (p[1] == '\0') return NULL;
      e = p + 1;
      break;
    case '%':
      if (p[1] == '\0' || p[1] == 'b' || isdigit(uchar(p[1]))) return NULL;
      e = p + 2;
      break;
    case '[': {
      SetMemo *m = set_memo(ms, p, NULL);
      if (!(e = m ? m->ec : set_close(p + 1))) return NULL;
      e++;
      break;
    }
    default: e = p + 1;
  }
  *ep = e;
  return p;
}

/*
 * Where the pattern from some point on can begin a match: the first byte
 * it consumes matches one of its leading items, those that may match
 * nothing (x*, x- or x?) up to the first that must match a byte, across
 * captures that open or close; a balance %bxy must match its x. When that
 * first item stands alone and matches exactly one byte, the byte after it
 * must likewise begin the rest of the pattern (the second rank). Positions
 * the lead rules out are not tried. There is no lead (n == 0, every
 * position is tried) when the pattern may match nothing or leads with an
 * item that is not a single class, when a capture on the way could raise
 * (too many open, a close with none open), or near the depth bound: errors
 * stay as they are; a second rank is kept only under the same conditions.
 */
#define MAXLEAD 4

struct Lead {
  int n;          /* items of the first byte */
  int end_ok;     /* the rest may match at the subject's end */
  int n2;         /* items of the second byte */
  ByteSet first;  /* the bytes the first byte may be ... */
  ByteSet second; /* ... and the second */
};

/* What the items scanned so far do to captures and depth. */
struct LeadScan {
  int level, opened, closed, unmatched, steps;
  int at_end; /* the items reached a final `$' */
};

/* Captures of ms still open. */
static int open_captures(const MatchState *ms) {
  int n = 0;
  for (unsigned int open = ms->open; open; open &= open - 1) n++;
  return n;
}

/* Adds the bytes of the single-class item p..ep to b. */
static void item_bytes(MatchState *ms, const char *p, const char *ep, ByteSet *b) {
  switch (*p) {
    case '.': memset(b, 0xff, sizeof *b); return;
    case '%':
      if (is_class_letter(uchar(p[1]))) add_class(ms, b, uchar(p[1]));
      else bs_add(b, uchar(p[1]));
      return;
    case '[': {
      SetMemo *m = set_memo(ms, p, ep - 1), scratch;
      if (!m) { /* no memo left: filled for this once */
        m = &scratch;
        m->p = p;
        m->ec = ep - 1;
        set_fill(ms, m);
      }
      if (m->classes) { /* counted as a use, like add_class */
        class_sets(ms);
        ms->class_uses++;
      }
      bs_addall(b, &m->in, 0);
      return;
    }
    default: bs_add(b, uchar(*p));
  }
}

/* Adds the leading items from p on to the bytes of b, counting them in
   *n; returns the end of the item that must match, or NULL when there is
   no usable one. *balance tells whether that item is a balance. */
static const char *lead_scan(MatchState *ms, const char *p, ByteSet *b, int *n, LeadScan *sc, int *balance) {
  for (;;) {
    if (*p == '(') {
      if (sc->level >= MAXCAPTURES) return NULL;
      sc->level++, sc->opened++, sc->steps++, p++;
      continue;
    }
    if (*p == ')') {
      if (++sc->closed - sc->opened > sc->unmatched) sc->unmatched = sc->closed - sc->opened;
      sc->steps++, p++;
      continue;
    }
    if (p[0] == '$' && p[1] == '\0') {
      sc->at_end = 1;
      return NULL;
    }
    if (*n == MAXLEAD) return NULL;
    (*n)++;
    sc->steps++;
    if (p[0] == '%' && p[1] == 'b' && p[2] != '\0' && p[3] != '\0') {
      bs_add(b, uchar(p[2]));
      *balance = 1;
      return p + 4;
    }
    const char *e;
    if (!class_item(ms, p, &e)) return NULL;
    item_bytes(ms, p, e, b);
    *balance = 0;
    if (*e != '?' && *e != '*' && *e != '-') return e;
    p = e + 1;
  }
}

/* No capture on the way raises and the depth bound is far. */
static int lead_safe(const MatchState *ms, const LeadScan *sc) {
  /* each close needs a capture open before the pattern's point */
  if (sc->unmatched > 0 && sc->unmatched > open_captures(ms)) return 0;
  return ms->depth + 2 * sc->steps + 2 < MAXMATCHDEPTH;
}

static void lead_build(MatchState *ms, const char *p, Lead *lead) {
  LeadScan sc = {ms->level, 0, 0, 0, 0, 0};
  int n = 0, balance = 0;
  lead->n = lead->n2 = lead->end_ok = 0;
  memset(&lead->first, 0, sizeof lead->first);
  memset(&lead->second, 0, sizeof lead->second);
  const char *e = lead_scan(ms, p, &lead->first, &n, &sc, &balance);
  if (!e && sc.at_end && lead_safe(ms, &sc)) {
    /* only items that may match nothing, then the end */
    lead->n = n;
    lead->end_ok = 1;
    return;
  }
  if (!e || !lead_safe(ms, &sc)) return;
  lead->n = n;
  if (n != 1 || balance || *e == '+') return;
  if (lead_scan(ms, e, &lead->second, &n, &sc, &balance) && lead_safe(ms, &sc)) lead->n2 = n - 1;
}

/* A lead depends on the rest's text, the captures and the depth. */
struct LeadFact {
  FactKey key;
  int level, open, depth;
  Lead lead;
};

static thread_local LeadFact lead_facts[FACT_SLOTS];

/* The lead of the pattern's rest p (see Lead). */
static void lead_init(MatchState *ms, const char *p, Lead *lead) {
  LeadFact *f = &lead_facts[fact_slot(p)];
  int open = open_captures(ms);
  if (f->level == ms->level && f->open == open && f->depth == ms->depth && fact_begins(&f->key, p) &&
      p[f->key.len] == '\0' && fact_current(ms, &f->key)) {
    *lead = f->lead;
    return;
  }
  unsigned int uses = ms->class_uses;
  lead_build(ms, p, lead);
  size_t len = strlen(p);
  if (len <= FACT_TEXTMAX && fact_keep(ms, &f->key, p, len, uses)) {
    f->level = ms->level;
    f->open = open;
    f->depth = ms->depth;
    f->lead = *lead;
  }
}

static inline int lead_active(const Lead *lead) { return lead->n > 0 || lead->end_ok; }

/* Can a match of the lead's pattern begin at s? */
__attribute__((always_inline)) static inline int lead_allows(MatchState *ms, const Lead *lead,
                                                             const char *s) {
  if (!lead_active(lead)) return 1;
  if (s >= ms->src_end) return lead->end_ok;
  if (lead->n == 0 || !bs_has(&lead->first, uchar(*s))) return 0;
  if (lead->n2 == 0) return 1;
  if (++s >= ms->src_end) return 0;
  return bs_has(&lead->second, uchar(*s));
}

/* An expansion with more than one place to go on from tries the rest of
   the pattern at its first LEAD_AFTER places at once; a longer backtrack
   builds the rest's lead and tries only where it allows, unless fewer than
   LEAD_MIN places are left (the lead would cost more than it saves). */
#define LEAD_AFTER 1
#define LEAD_MIN 3

/* n: the length of the run of p..ep from s. */
static const char *max_expand(MatchState *ms, const char *s, long n, const char *ep) {
  for (int k = 0; k < LEAD_AFTER; k++, n--) {
    if (n < 0) return NULL;
    const char *res = match(ms, s + n, ep + 1);
    if (res) return res;
  }
  if (n < 0) return NULL;
  Lead lead;
  if (n >= LEAD_MIN) lead_init(ms, ep + 1, &lead);
  else lead.n = lead.end_ok = 0; /* no lead: every place is tried */
  for (; n >= 0; n--) {
    if (!lead_allows(ms, &lead, s + n)) continue;
    const char *res = match(ms, s + n, ep + 1);
    if (res) return res;
  }
  return NULL;
}

static const char *min_expand(MatchState *ms, const char *s, const char *p, const char *ep) {
  for (int k = 0; k < LEAD_AFTER; k++, s++) {
    const char *res = match(ms, s, ep + 1);
    if (res || !single_match(ms, s, p, ep)) return res;
  }
  Lead lead;
  lead_init(ms, ep + 1, &lead);
  SetMemo *m = item_memo(ms, p, ep); /* found once for the whole expansion */
  for (;; s++) {
    const char *res;
    if (lead_allows(ms, &lead, s) && (res = match(ms, s, ep + 1))) return res;
    if (s >= ms->src_end || !class_test(m, uchar(*s), p, ep)) return NULL;
  }
}

/* Opens a capture at s. */
static inline void start_capture(MatchState *ms, const char *s) {
  if (ms->level >= MAXCAPTURES) lua_error(ms->L, "too many captures");
  ms->capture[ms->level].init = s;
  ms->capture[ms->level].len = CAP_UNFINISHED;
  ms->open |= 1u << ms->level;
  ms->level++;
}

/* Closes the last capture still open at s. */
static inline void end_capture(MatchState *ms, const char *s) {
  if (!ms->open) lua_error(ms->L, "invalid pattern capture");
  int l = 31 - __builtin_clz(ms->open);
  ms->capture[l].len = s - ms->capture[l].init;
  ms->open &= ~(1u << l);
}

/* After a failed match: the captures as they were when it began, with
   `level' opened and those of `open' not closed. */
static void capture_undo(MatchState *ms, int level, unsigned int open) {
  for (unsigned int closed = open & ~ms->open; closed; closed &= closed - 1)
    ms->capture[__builtin_ctz(closed)].len = CAP_UNFINISHED;
  ms->level = level;
  ms->open = open;
}

static const char *match_items(MatchState *ms, const char *s, const char *p) {
  for (;;) {
    switch (*p) {
      case '\0': return s;
      case '(':
      case ')':
        /* in this frame, at the depth the call of match for the rest
           would give; a failed match undoes it */
        if (*p == '(') start_capture(ms, s);
        else end_capture(ms, s);
        depth_enter(ms);
        p++;
        continue;
      case '$':
        if (p[1] == '\0') return s == ms->src_end ? s : NULL;
        break;
      case '%':
        if (p[1] == 'b') {
          s = match_balance(ms, s, p + 2);
          if (!s) return NULL;
          p += 4;
          continue;
        }
        if (isdigit(uchar(p[1]))) {
          s = match_backref(ms, s, uchar(p[1]));
          if (!s) return NULL;
          p += 2;
          continue;
        }
        break;
      default: break;
    }
    /* a plain byte, `.' or a class letter is decoded here; a set through
       its memo */
    const char *ep;
    int m = s < ms->src_end;
    switch (*p) {
      case '.': ep = p + 1; break;
      case '%':
        ep = escape_end(ms->L, p);
        m = m && class_match(uchar(*s), uchar(p[1]));
        break;
      case '[': {
        SetMemo *memo;
        ep = item_end(ms, p, &memo);
        m = m && class_test(memo, uchar(*s), p, ep);
        break;
      }
      default: ep = p + 1; m = m && *s == *p;
    }
    switch (*ep) {
      case '?': {
        const char *res;
        if (m && (res = match(ms, s + 1, ep + 1))) return res;
        p = ep + 1;
        continue;
      }
      case '+':
        if (!m) return NULL;
        s++;
        /* fall through */
      case '*': {
        long n = m ? (long)(class_run(ms, s, p, ep) - s) : 0;
        if (n > 0) return max_expand(ms, s, n, ep);
        /* an empty run: the rest from s, at the depth the call of
           max_expand would give it */
        depth_enter(ms);
        p = ep + 1;
        continue;
      }
      case '-': return min_expand(ms, s, p, ep);
      default:
        if (!m) return NULL;
        s++;
        p = ep;
        continue;
    }
  }
}

/* The depth counts calls of match, and the items that go on in their
   caller's frame where they would have made one (a capture, an empty
   run); it is back where it was when match returns, and so are the
   captures when it fails. */
static const char *match(MatchState *ms, const char *s, const char *p) {
  int depth = ms->depth, level = ms->level;
  unsigned int open = ms->open;
  depth_enter(ms);
  const char *res = match_items(ms, s, p);
  ms->depth = depth;
  if (!res && (ms->level != level || ms->open != open)) capture_undo(ms, level, open);
  return res;
}

static void match_init(MatchState *ms, lua_State *L, const char *s, size_t l) {
  ms->L = L;
  ms->src_init = s;
  ms->src_end = s + l;
  ms->level = 0;
  ms->open = 0;
  ms->depth = 0;
  ms->nsets = 0;
  ms->classes = NULL;
  ms->class_uses = 0;
}

static void push_capture(MatchState *ms, int i) {
  long len = ms->capture[i].len;
  if (len == CAP_UNFINISHED) lua_error(ms->L, "unfinished capture");
  lua_pushlstring(ms->L, ms->capture[i].init, (size_t)len);
}

static int push_captures(MatchState *ms) {
  luaL_checkstack(ms->L, ms->level, "too many captures");
  for (int i = 0; i < ms->level; i++) push_capture(ms, i);
  return ms->level;
}

/* First occurrence of p in s. A candidate is a hit of memchr on p's
   first byte whose second byte also matches; only then is the rest
   compared. */
static const char *mem_find(const char *s, size_t ls, const char *p, size_t lp) {
  if (lp == 0) return s;
  if (lp > ls) return NULL;
  if (lp == 1) return (const char *)memchr(s, p[0], ls);
  const char *last = s + (ls - lp);
  while (s <= last) {
    const char *hit = (const char *)memchr(s, p[0], (size_t)(last - s) + 1);
    if (!hit) return NULL;
    if (hit[1] == p[1] && (lp == 2 || memcmp(hit + 2, p + 2, lp - 2) == 0)) return hit;
    s = hit + 1;
  }
  return NULL;
}

/* The byte every match of unanchored pattern p starts with, or -1: a
   plain or escaped (%.) punctuation character that must match. */
static int first_literal(const char *p) {
  if (p[0] == '%' && ispunct(uchar(p[1]))) p++;
  else if (p[0] == '\0' || p[0] == ')' || is_special(uchar(p[0]))) return -1;
  if (p[1] == '?' || p[1] == '*' || p[1] == '-') return -1;
  return uchar(p[0]);
}

/*
 * Start filter of an unanchored search over a long subject: the bytes
 * that can begin a match. A match that consumes anything begins with a
 * byte of one of the leading items that may match nothing (x*, x-, x?)
 * or of the first item that must match (x, x+, %bxy); captures consume
 * nothing. When every item may match nothing, or a back reference or
 * the end anchor comes first, any position can begin a match: no filter.
 */
#define FILTER_MIN_SUBJECT 256

/* Adds to b the bytes that can begin a match of p; 0 when any position
   can. */
static int start_bytes(MatchState *ms, const char *p, ByteSet *b) {
  for (;;) {
    switch (*p) {
      case '(':
      case ')': p++; continue;
      case '\0':
      case '$': return 0;
      case '%':
        if (p[1] == 'b') {
          if (p[2] == '\0' || p[3] == '\0') return 0;
          bs_add(b, uchar(p[2]));
          return 1;
        }
        if (isdigit(uchar(p[1]))) return 0;
        break;
      default: break;
    }
    const char *ep = class_end(ms->L, p);
    item_bytes(ms, p, ep, b);
    if (*ep != '*' && *ep != '-' && *ep != '?') return 1;
    p = ep + 1;
  }
}

static int start_filter(MatchState *ms, const char *p, unsigned char *can) {
  ByteSet b = {};
  if (!start_bytes(ms, p, &b)) return 0;
  for (int c = 0; c < 256; c++) can[c] = (unsigned char)bs_has(&b, c);
  return 1;
}

/* Where a match of an unanchored pattern can begin: at a leading literal
   (found by memchr); when a single class with `*', `-' or `+' comes first
   and a literal next (`%s*='), at the start of the class's run before the
   next literal, since no match can begin before it; at a byte of a start
   table (long subjects); or where the pattern's lead allows; anchored or
   else, at every position. */
struct StartFinder {
  int lit;            /* the leading literal byte, or the one after the run, or -1 */
  const char *run;    /* the run's class, or NULL */
  const char *runend; /* its end */
  SetMemo *runmemo;
  int use_table; /* can[] holds the start bytes */
  Lead lead;
  unsigned char can[256];
};

/* The literal after a leading run at p (see StartFinder), or -1. */
static int run_literal(MatchState *ms, StartFinder *sf, const char *p) {
  const char *e;
  if (*p == '%' && p[1] == 'b') return -1;
  if (!class_item(ms, p, &e) || (*e != '*' && *e != '-' && *e != '+')) return -1;
  int lit = first_literal(e + 1);
  if (lit < 0) return -1;
  sf->run = p;
  sf->runend = e;
  sf->runmemo = item_memo(ms, p, e);
  return lit;
}

/* whole: the search goes through the whole subject (gsub), so a table's
   lead is worth building. */
static void start_init(MatchState *ms, StartFinder *sf, const char *p, int anchor, size_t subject_len,
                       int whole) {
  sf->run = NULL;
  sf->lit = anchor ? -1 : first_literal(p);
  sf->lead.n = sf->lead.end_ok = 0;
  if (sf->lit >= 0) {
    /* the rest after a literal without suffix leads the byte after it */
    const char *rest = p + (*p == '%' ? 2 : 1);
    if (*rest != '+') lead_init(ms, rest, &sf->lead);
    return;
  }
  if (!anchor) sf->lit = run_literal(ms, sf, p);
  sf->use_table = !anchor && sf->lit < 0 && subject_len >= FILTER_MIN_SUBJECT && start_filter(ms, p, sf->can);
  if (!anchor && sf->lit < 0 && (whole || !sf->use_table)) {
    lead_init(ms, p, &sf->lead);
    /* a table already holds what the first rank allows */
    if (sf->use_table && sf->lead.n2 == 0) sf->lead.n = sf->lead.end_ok = 0;
  }
}

/* The first byte from s on that can marks, or end: a long skip, 4 bytes
   a step. */
static const char *table_skip(const unsigned char *can, const char *s, const char *end) {
  while (end - s >= 4 && !(can[uchar(s[0])] | can[uchar(s[1])] | can[uchar(s[2])] | can[uchar(s[3])])) s += 4;
  while (s < end && !can[uchar(*s)]) s++;
  return s;
}

/* The first position from s on that the lead allows, or the end. */
static const char *lead_skip(MatchState *ms, const Lead *lead, const char *s) {
  const char *end = ms->src_end;
  if (lead->n > 0 && lead->n2 == 0) /* skip the bytes the first rank refuses */
    return run_while(s, end, [lead](int c) { return !bs_has(&lead->first, c); });
  while (s < end && !lead_allows(ms, lead, s)) s++;
  return s;
}

/* The first leading literal from s on that the rest's lead allows after
   it, or NULL. */
static const char *literal_next(MatchState *ms, const StartFinder *sf, const char *s) {
  const char *end = ms->src_end;
  for (;;) {
    const char *at = (const char *)memchr(s, sf->lit, (size_t)(end - s));
    if (!at || lead_allows(ms, &sf->lead, at + 1)) return at;
    s = at + 1;
  }
}

/* The first start byte of the table from s on that the lead allows, or
   the end. */
__attribute__((always_inline)) static inline const char *table_next(MatchState *ms, const StartFinder *sf,
                                                                    const char *s) {
  const char *end = ms->src_end;
  for (;; s++) {
    const char *near = end - s > 8 ? s + 8 : end;
    while (s < near && !sf->can[uchar(*s)]) s++;
    if (s == near) s = table_skip(sf->can, s, end);
    if (s >= end || !lead_active(&sf->lead) || lead_allows(ms, &sf->lead, s)) return s;
  }
}

/* Where the run before the literal at `at' starts (not before s). */
static const char *run_start(const StartFinder *sf, const char *s, const char *at) {
  while (at > s && class_test(sf->runmemo, uchar(at[-1]), sf->run, sf->runend)) at--;
  return at;
}

/* The first position from s on where a match can begin; NULL when none
   can before the subject's end (with no filter, s itself, even at end). */
__attribute__((always_inline)) static inline const char *start_next(MatchState *ms, const StartFinder *sf,
                                                                    const char *s) {
  const char *end = ms->src_end;
  if (sf->lit >= 0) {
    if (sf->run) {
      const char *at = (const char *)memchr(s, sf->lit, (size_t)(end - s));
      return at ? run_start(sf, s, at) : at;
    }
    return lead_active(&sf->lead) ? literal_next(ms, sf, s)
                                  : (const char *)memchr(s, sf->lit, (size_t)(end - s));
  }
  if (sf->use_table) {
    s = table_next(ms, sf, s);
  } else if (lead_active(&sf->lead)) {
    s = lead_skip(ms, &sf->lead, s);
    if (s >= end && sf->lead.end_ok) return end;
  } else {
    return s;
  }
  return s < end ? s : NULL;
}

/* Does the pattern (up to its first zero byte) hold no special byte? */
static inline int is_plain(const char *p) {
  while (*p && !is_special(uchar(*p))) p++;
  return *p == '\0';
}

static int str_find(lua_State *L) {
  size_t ls, lp;
  const char *s = luaL_check_lstr(L, 1, &ls);
  const char *p = luaL_check_lstr(L, 2, &lp);
  int nargs = lua_gettop(L);
  long init = nargs >= 3 ? str_posrelat(libU_checklong(L, 3), ls) - 1 : 0;
  luaL_arg_check(L, 0 <= init && (size_t)init <= ls, 3, "out of range");
  if (nargs >= 4 || is_plain(p)) {
    const char *hit = mem_find(s + init, ls - (size_t)init, p, lp);
    if (!hit) {
      lua_pushnil(L);
      return 1;
    }
    lua_pushnumber(L, (double)(hit - s + 1));
    lua_pushnumber(L, (double)(hit - s + (long)lp));
    return 2;
  }
  MatchState ms;
  match_init(&ms, L, s, ls);
  int anchor = (*p == '^');
  if (anchor) p++;
  const char *s1 = s + init;
  StartFinder sf;
  start_init(&ms, &sf, p, anchor, ls - (size_t)init, 0);
  do {
    if (!(s1 = start_next(&ms, &sf, s1))) break;
    ms.level = 0;
    ms.open = 0;
    ms.depth = 0;
    const char *e = match(&ms, s1, p);
    if (e) {
      lua_pushnumber(L, (double)(s1 - s + 1));
      lua_pushnumber(L, (double)(e - s));
      return push_captures(&ms) + 2;
    }
  } while (s1++ < ms.src_end && !anchor);
  lua_pushnil(L);
  return 1;
}

/* gsub's replacement (argument 3), read once for all its matches. */
struct Replacement {
  const char *text; /* NULL: the function at 3 */
  size_t len;
  int plain; /* the text holds no `%' */
};

static void replacement_init(lua_State *L, Replacement *rp) {
  rp->text = lua_isstring(L, 3) ? lua_tostring(L, 3) : NULL;
  rp->len = rp->text ? lua_strlen(L, 3) : 0;
  rp->plain = rp->text && !memchr(rp->text, '%', rp->len);
}

/* Appends the replacement for the match just made. */
static void add_replacement(MatchState *ms, const Replacement *rp, luaL_Buffer *b) {
  lua_State *L = ms->L;
  if (rp->plain) {
    luaL_addlstring(b, rp->text, rp->len);
    return;
  }
  if (rp->text) {
    const char *r = rp->text;
    size_t l = rp->len;
    for (size_t i = 0; i < l; i++) {
      if (r[i] != '%' || i + 1 == l) { /* a lone `%' at the end stands for itself */
        luaL_putchar(b, r[i]);
        continue;
      }
      i++;
      if (isdigit(uchar(r[i]))) {
        push_capture(ms, capture_index(ms, uchar(r[i])));
        luaL_addvalue(b);
      } else {
        luaL_putchar(b, r[i]);
      }
    }
    return;
  }
  lua_pushvalue(L, 3);
  int n = push_captures(ms);
  lua_rawcall(L, n, 1);
  if (lua_isstring(L, -1)) luaL_addvalue(b);
  else lua_pop(L, 1);
}

/* Has the locale changed since the mark (an unknown one counts as
   changed)? The mark then moves to the locale now. */
static int locale_changed(LocaleMark *m) {
  const char *name = setlocale(LC_CTYPE, NULL);
  if (m->name[0] && name && uselocale((locale_t)0) == m->thread && strcmp(name, m->name) == 0) return 0;
  locale_mark(m);
  return 1;
}

static int str_gsub(lua_State *L) {
  size_t srcl;
  const char *src = luaL_check_lstr(L, 1, &srcl);
  const char *p = luaL_check_string(L, 2);
  int type3 = lua_type(L, 3);
  luaL_arg_check(L, type3 == LUA_TSTRING || type3 == LUA_TNUMBER || type3 == LUA_TFUNCTION, 3,
                 "string or function expected");
  long max_s = libU_optlong(L, 4, (long)srcl + 1);
  int anchor = (*p == '^');
  if (anchor) p++;
  MatchState ms;
  match_init(&ms, L, src, srcl);
  luaL_Buffer b;
  /* most results are about the subject's size, some a little larger */
  luaL_buffinitsize(L, &b, srcl + srcl / 16);
  long n = 0;
  StartFinder sf;
  start_init(&ms, &sf, p, anchor, srcl, 1);
  Replacement rp;
  replacement_init(L, &rp);
  LocaleMark locale;
  if (type3 == LUA_TFUNCTION) locale_mark(&locale);
  while (n < max_s) {
    /* copy up to the next place a match can start */
    const char *stop = start_next(&ms, &sf, src);
    const char *upto = stop ? stop : ms.src_end;
    if (upto > src) luaL_addlstring(&b, src, (size_t)(upto - src));
    src = upto;
    if (!stop) break;
    ms.level = 0;
    ms.open = 0;
    ms.depth = 0;
    const char *e = match(&ms, src, p);
    if (e) {
      n++;
      add_replacement(&ms, &rp, &b);
      if (type3 == LUA_TFUNCTION && locale_changed(&locale)) {
        /* the classes may hold other bytes now: the sets are filled
           again and the start is found anew */
        ms.classes = NULL;
        for (int i = 0; i < ms.nsets; i++) set_fill(&ms, &ms.sets[i]);
        start_init(&ms, &sf, p, anchor, srcl, 1);
      }
    }
    if (e && e > src) src = e;
    else if (src < ms.src_end) luaL_putchar(&b, *src++);
    else break;
    if (anchor) break;
  }
  luaL_addlstring(&b, src, (size_t)(ms.src_end - src));
  luaL_pushresult(&b);
  lua_pushnumber(L, (double)n);
  return 2;
}

/*
 * format
 */

#define FORMAT_FLAGS "-+ #0"
#define FORMAT_MAXSPEC 18   /* characters between `%' and the conversion */
#define FORMAT_ITEMSIZE 512 /* fits `%99.99f' of the largest double */

static void add_quoted(lua_State *L, luaL_Buffer *b, int arg) {
  size_t l;
  const char *s = luaL_check_lstr(L, arg, &l);
  luaL_putchar(b, '"');
  for (size_t i = 0; i < l; i++) {
    switch (s[i]) {
      case '"':
      case '\\':
      case '\n':
        luaL_putchar(b, '\\');
        luaL_putchar(b, s[i]);
        break;
      case '\0': luaL_addlstring(b, "\\000", 4); break;
      default: luaL_putchar(b, s[i]);
    }
  }
  luaL_putchar(b, '"');
}

/* Copies `%' plus flags, width and precision into spec; returns the conversion. */
static const char *scan_format(lua_State *L, const char *p, char *spec) {
  const char *start = p;
  while (*p != '\0' && strchr(FORMAT_FLAGS, *p)) p++;
  for (int i = 0; i < 2 && isdigit(uchar(*p)); i++) p++;
  if (*p == '.') {
    p++;
    for (int i = 0; i < 2 && isdigit(uchar(*p)); i++) p++;
  }
  if (isdigit(uchar(*p)) || p - start > FORMAT_MAXSPEC)
    lua_error(L, "invalid format (width or precision too long)");
  spec[0] = '%';
  memcpy(spec + 1, start, (size_t)(p - start));
  spec[p - start + 1] = '\0';
  return p;
}

/* Appends the conversion letter c to spec. */
static void spec_finish(char *spec, char c) {
  size_t l = strlen(spec);
  spec[l] = c;
  spec[l + 1] = '\0';
}

/* The unsigned conversions wrap modulo 2^32, as the x86 cast does. */
static unsigned int to_uint(double d) {
  if (d > -9223372036854775808.0 && d < 9223372036854775808.0) return (unsigned int)(long long)d;
  return 0;
}

static int str_format(lua_State *L) {
  const char *fmt = luaL_check_string(L, 1);
  int arg = 1;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  while (*fmt) {
    if (*fmt != '%') {
      luaL_putchar(&b, *fmt++);
      continue;
    }
    if (*++fmt == '%') {
      luaL_putchar(&b, *fmt++);
      continue;
    }
    if (isdigit(uchar(*fmt)) && fmt[1] == '$') {
      arg = *fmt - '0';
      fmt += 2;
    }
    arg++;
    char spec[FORMAT_MAXSPEC + 4];
    char item[FORMAT_ITEMSIZE];
    int len = 0;
    fmt = scan_format(L, fmt, spec);
    char conv = *fmt++;
    switch (conv) {
      case 'c':
      case 'd':
      case 'i':
        spec_finish(spec, conv);
        len = snprintf(item, sizeof(item), spec, libU_checkint(L, arg));
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        spec_finish(spec, conv);
        len = snprintf(item, sizeof(item), spec, to_uint(luaL_check_number(L, arg)));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        spec_finish(spec, conv);
        len = snprintf(item, sizeof(item), spec, luaL_check_number(L, arg));
        break;
      case 'q': add_quoted(L, &b, arg); continue;
      case 's': {
        size_t l;
        const char *s = luaL_check_lstr(L, arg, &l);
        if (!strchr(spec, '.') && l >= 100) { /* long strings go in whole */
          lua_pushvalue(L, arg);
          luaL_addvalue(&b);
          continue;
        }
        spec_finish(spec, conv);
        len = snprintf(item, sizeof(item), spec, s);
        break;
      }
      default: lua_error(L, "invalid option in `format'");
    }
    if (len < 0) lua_error(L, "invalid format in `format'");
    /* the length from snprintf keeps a zero byte made by `%c' */
    luaL_addlstring(&b, item, (size_t)len < sizeof(item) ? (size_t)len : sizeof(item) - 1);
  }
  luaL_pushresult(&b);
  return 1;
}

static const struct luaL_reg str_funcs[] = {
    {"strlen", str_len},    {"strsub", str_sub},   {"strlower", str_lower}, {"strupper", str_upper},
    {"strchar", str_char},  {"strrep", str_rep},   {"ascii", str_byte},     {"strbyte", str_byte},
    {"format", str_format}, {"strfind", str_find}, {"gsub", str_gsub},
};

LUALIB_API void lua_strlibopen(lua_State *L) { luaL_openl(L, str_funcs); }
