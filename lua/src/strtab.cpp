#include "strtab.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "chain.h"
#include "mem.h"

namespace eng {

static inline uint64_t hash_word(uint64_t h, const char *s) {
  uint64_t w;
  memcpy(&w, s, 8);
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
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
    char tail[8] = {0};
    memcpy(tail, s + i, len - i);
    h = hash_word(h, tail);
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return uint32_t(h);
}

static void str_resize(lua_State *L, uint32_t newsize) {
  chain_resize(L, L->strt, L->strsize, newsize, [](const TString *s) { return s->hash; });
}

TString *str_new(lua_State *L, const char *s, size_t len) {
  uint32_t h = hash_bytes(s, len);
  for (TString *ts = L->strt[h & (L->strsize - 1)]; ts; ts = ts->hnext)
    if (ts->hash == h && ts->len == len && memcmp(str_data(ts), s, len) == 0) return ts;
  if (len > (size_t(1) << 40)) mem_realloc(L, nullptr, 0, ~size_t(0));
  if (L->strnuse >= L->strsize && L->strsize < (1u << 30)) str_resize(L, L->strsize * 2);
  TString *ts = static_cast<TString *>(mem_alloc(L, sizeof(TString) + len + 1));
  ts->kind = T_STRING;
  ts->marked = GC_WHITE;
  ts->reserved = 0;
  ts->hash = h;
  ts->len = len;
  if (len) memcpy(str_data(ts), s, len);
  str_data(ts)[len] = '\0';
  uint32_t b = h & (L->strsize - 1);
  ts->hnext = L->strt[b];
  L->strt[b] = ts;
  L->strnuse++;
  return ts;
}

TString *str_fixed(lua_State *L, const char *s) {
  TString *ts = str_newz(L, s);
  ts->marked = GC_FIXED;
  return ts;
}

void str_free(lua_State *L, TString *s) {
  L->strnuse--;
  mem_free(L, s, sizeof(TString) + s->len + 1);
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
