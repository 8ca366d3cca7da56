#include "strtab.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mem.h"

namespace eng {

static inline uint64_t hash_word(uint64_t h, const char *s) {
  uint64_t w;
  memcpy(&w, s, 8);
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

// The last len - i (0..7) bytes as a word zero-filled above them. Past
// eight bytes, they are the top of the string's last word, shifted down.
static inline uint64_t hash_tailword(uint64_t h, const char *s, size_t len, size_t i) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (len >= 8) {
    size_t rest = len - i;
    if (rest == 0) return hash_word(h, "\0\0\0\0\0\0\0");
    uint64_t last;
    memcpy(&last, s + len - 8, 8);
    last >>= 8 * (8 - rest);
    char tail[8];
    memcpy(tail, &last, 8);
    return hash_word(h, tail);
  }
#endif
  char tail[8] = {0};
  memcpy(tail, s + i, len - i);
  return hash_word(h, tail);
}

// Strings up to 256 bytes hash every byte: generated names and lines often
// differ in a single character anywhere. Longer ones hash both ends and 16
// words between, so that building a long string stays linear.
static uint32_t hash_bytes(const char *s, size_t len) {
  uint64_t h = uint64_t(len) * 0x9E3779B97F4A7C15ull;
  if (len > 256) {
    for (size_t i = 0; i < 128; i += 8) h = hash_word(h, s + i);
    size_t step = (len - 256) / 16;
    for (size_t i = 0; i < 16; i++) h = hash_word(h, s + 128 + i * step);
    for (size_t i = len - 128; i < len; i += 8) h = hash_word(h, s + i);
  } else {
    size_t i = 0;
    for (; i + 8 <= len; i += 8) h = hash_word(h, s + i);
    h = hash_tailword(h, s, len, i);
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return uint32_t(h);
}

// The string table is open addressing with linear probing over strsize
// slots (a power of two). Beside the array of strings, a byte per slot
// holds a tag taken from the top of the string's hash (0: empty), so that
// a probe reads a few consecutive bytes of an array small enough to stay
// in the cache and touches a string only when its tag agrees. The table
// grows before it is more than seven-eighths full, so an empty slot ends
// every probe. Longer runs cost a few more tag bytes read; more slack
// would double the table for many counts of strings, and the collector's
// threshold doubles what the table takes.

constexpr uint32_t STR_MINSIZE = 64;
constexpr uint32_t STR_MAXSIZE = 1u << 30;
// The string sweep fetches the string SWEEP_AHEAD slots on while it looks
// at the current one, so that their fetches overlap.
constexpr uint32_t SWEEP_AHEAD = 16;

static inline uint32_t max_load(uint32_t size) { return size - size / 8; }
static inline uint8_t tag_of_hash(uint32_t h) { return uint8_t(h >> 24) ? uint8_t(h >> 24) : 1; }

static size_t table_bytes(uint32_t size) { return size_t(size) * (sizeof(TString *) + 1); }

// An empty table of size slots.
static void new_table(lua_State *L, uint32_t size) {
  char *block = static_cast<char *>(mem_alloc(L, table_bytes(size)));
  L->strt = reinterpret_cast<TString **>(block);
  L->strtag = reinterpret_cast<uint8_t *>(block + size_t(size) * sizeof(TString *));
  L->strsize = size;
  memset(L->strtag, 0, size);
}

// First empty slot of the probe for hash h.
static inline uint32_t free_slot(lua_State *L, uint32_t h) {
  uint32_t mask = L->strsize - 1;
  uint32_t i = h & mask;
  while (L->strtag[i]) i = (i + 1) & mask;
  return i;
}

static inline void place(lua_State *L, uint32_t i, TString *s) {
  L->strt[i] = s;
  L->strtag[i] = tag_of_hash(s->hash);
}

void str_inittable(lua_State *L) {
  new_table(L, STR_MINSIZE);
  L->strnuse = 0;
}

void str_freetable(lua_State *L) { mem_free(L, L->strt, table_bytes(L->strsize)); }

static void grow_table(lua_State *L) {
  if (L->strsize >= STR_MAXSIZE) mem_realloc(L, nullptr, 0, ~size_t(0));
  TString **old = L->strt;
  uint8_t *oldtag = L->strtag;
  uint32_t oldsize = L->strsize;
  new_table(L, oldsize * 2);
  for (uint32_t i = 0; i < oldsize; i++)
    if (oldtag[i]) place(L, free_slot(L, old[i]->hash), old[i]);
  mem_free(L, old, table_bytes(oldsize));
}

TString *str_new(lua_State *L, const char *s, size_t len) {
  uint32_t h = hash_bytes(s, len);
  uint8_t tag = tag_of_hash(h);
  uint32_t mask = L->strsize - 1;
  uint32_t i = h & mask;
  for (; uint8_t t = L->strtag[i]; i = (i + 1) & mask)
    if (t == tag) {
      TString *ts = L->strt[i];
      if (ts->hash == h && ts->len == len && memcmp(str_data(ts), s, len) == 0) return ts;
    }
  if (len > (size_t(1) << 40)) mem_realloc(L, nullptr, 0, ~size_t(0));
  if (L->strnuse + 1 > max_load(L->strsize)) {
    grow_table(L);
    i = free_slot(L, h);
  }
  TString *ts = static_cast<TString *>(mem_alloc(L, sizeof(TString) + len + 1));
  ts->kind = T_STRING;
  ts->marked = GC_WHITE;
  ts->reserved = 0;
  ts->hash = h;
  ts->len = len;
  if (len) memcpy(str_data(ts), s, len);
  str_data(ts)[len] = '\0';
  place(L, i, ts);
  L->strnuse++;
  return ts;
}

TString *str_fixed(lua_State *L, const char *s) {
  TString *ts = str_newz(L, s);
  ts->marked = GC_FIXED;
  return ts;
}

static void str_free(lua_State *L, TString *s) {
  L->strnuse--;
  mem_free(L, s, sizeof(TString) + s->len + 1);
}

// The sweep empties the slot of each dead string and moves each live one
// to the first empty slot of its probe, which is never past its own. It
// starts after an empty slot, so every probe it meets starts at a slot
// already swept: each string then stays reachable from where its probe
// starts. A state whose table could not be made holds no strings.
void str_sweep(lua_State *L, bool all) {
  if (__builtin_expect(L->strsize == 0, 0)) return;
  TString **t = L->strt;
  uint8_t *tags = L->strtag;
  uint32_t mask = L->strsize - 1;
  uint32_t start = 0;
  while (tags[start]) start++;
  for (uint32_t n = 1; n <= L->strsize; n++) {
    uint32_t i = (start + n) & mask;
    if (tags[(i + SWEEP_AHEAD) & mask]) __builtin_prefetch(t[(i + SWEEP_AHEAD) & mask], 1);
    if (!tags[i]) continue;
    TString *s = t[i];
    tags[i] = 0;
    if (s->marked == GC_WHITE || all) {
      str_free(L, s);
    } else {
      if (s->marked == GC_BLACK) s->marked = GC_WHITE;
      place(L, free_slot(L, s->hash), s);
    }
  }
}

bool str_tonumber(const char *s, size_t len, double *out) {
  if (len == 0) return false;
  char *end;
  double d = strtod(s, &end);
  if (end == s) return false;
  const char *stop = s + len;
  while (end < stop && isspace(uint8_t(*end))) end++;
  if (end != stop) return false;
  *out = d;
  return true;
}

int num_format(double n, char *buf) {
  // Integers below 10^15 print as "%.16g" prints them, without printf.
  if (n > -1e15 && n < 1e15 && n == double((long long)n) && !(n == 0 && std::signbit(n))) {
    long long v = (long long)n;
    unsigned long long u = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
    char digits[20];
    int nd = 0;
    do digits[nd++] = char('0' + u % 10);
    while (u /= 10);
    int len = 0;
    if (v < 0) buf[len++] = '-';
    while (nd > 0) buf[len++] = digits[--nd];
    buf[len] = '\0';
    return len;
  }
  return snprintf(buf, 32, "%.16g", n);
}

bool to_number(Value *v) {
  if (v->tt == T_NUMBER) return true;
  double d;
  if (v->tt == T_STRING && str_tonumber(str_data(v->v.s), v->v.s->len, &d)) {
    set_num(v, d);
    return true;
  }
  return false;
}

bool to_string(lua_State *L, Value *v) {
  if (v->tt == T_STRING) return true;
  if (v->tt != T_NUMBER) return false;
  char buf[32];
  int n = num_format(v->v.n, buf);
  set_str(v, str_new(L, buf, size_t(n)));
  return true;
}

}  // namespace eng
