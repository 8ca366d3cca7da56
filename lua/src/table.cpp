// Tables: an array part and a hash part in one block.
//
// Keys 1..asize live in the array part, indexed directly; every other key
// lives in the hash part, open addressing with linear probing over hsize
// nodes (a power of two). Invariant: at least one node is empty (key nil),
// so every probe ends; max_fill keeps a small part one node short of full
// and a larger one three-quarters full. A key set to nil keeps its node
// (traversal can go on past it); once its object is collected the key
// becomes a tombstone (T_DEADKEY) that a new key may take. A rehash counts
// the live integer keys and picks the largest array part that is more than
// half used, and gives the hash part slack when keys have come and gone,
// so that a table near a size boundary does not rehash on every insertion.
#include "table.h"

#include <climits>
#include <cmath>

#include "calls.h"
#include "check.h"
#include "gc.h"
#include "mem.h"
#include "strtab.h"

namespace eng {

const Value nil_value = {{0}, T_NIL};

// A node holds an entry when its key is neither empty nor a tombstone and
// its value is not nil.
static inline bool node_live(const Node *n) {
  return n->key.tt != T_NIL && n->key.tt != T_DEADKEY && n->val.tt != T_NIL;
}

constexpr int MAX_ABITS = 26;  // largest array part: 2^26 slots

static inline uint32_t mix64(uint64_t x) {
  x ^= x >> 31;
  x *= 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return uint32_t(x);
}

static inline uint32_t hash_num(double n) {
  if (n == 0) return 0;  // 0 and -0 are one key
  uint64_t bits;
  memcpy(&bits, &n, sizeof bits);
  return mix64(bits);
}

static inline uint32_t hash_key(const Value *k) {
  switch (k->tt) {
    case T_NUMBER: return hash_num(k->v.n);
    case T_STRING: return k->v.s->hash;
    default: return mix64(uint64_t(uintptr_t(k->v.p)) >> 3);
  }
}

static inline bool key_matches(const Value *nk, const Value *k) {
  if (nk->tt != k->tt) return false;
  if (k->tt == T_NUMBER) return nk->v.n == k->v.n;
  return nk->v.p == k->v.p;
}

// Keys a hash part of hsize slots holds before it grows: a small part
// (a feature's fields, a record) fills up to one free slot, which its
// probes cross in a few cache lines; larger parts stay three-quarters full.
static inline uint32_t max_fill(uint32_t hsize) { return hsize <= 8 ? hsize - 1 : hsize - hsize / 4; }

// Array index of an integral key 1..asize, or -1.
static inline long array_index(const Table *t, double n) {
  if (n >= 1 && n <= double(t->asize)) {
    long i = long(n);
    if (double(i) == n) return i - 1;
  }
  return -1;
}

// The hash nodes and the array part share one block: nodes first.
static size_t storage_bytes(uint32_t asize, uint32_t hsize) {
  return size_t(hsize) * sizeof(Node) + size_t(asize) * sizeof(Value);
}

static void *storage_of(const Table *t) {
  return t->hsize ? static_cast<void *>(t->node) : static_cast<void *>(t->arr);
}

// Allocates storage for the given sizes with every key and value nil.
static void alloc_storage(lua_State *L, uint32_t asize, uint32_t hsize, Value **arr, Node **node) {
  *arr = nullptr;
  *node = nullptr;
  if (asize == 0 && hsize == 0) return;
  char *block = static_cast<char *>(mem_alloc(L, storage_bytes(asize, hsize)));
  Node *n = reinterpret_cast<Node *>(block);
  Value *a = reinterpret_cast<Value *>(block + size_t(hsize) * sizeof(Node));
  for (uint32_t i = 0; i < hsize; i++) set_nil(&n[i].key), set_nil(&n[i].val);
  for (uint32_t i = 0; i < asize; i++) set_nil(&a[i]);
  *node = hsize ? n : nullptr;
  *arr = asize ? a : nullptr;
}

Table *tab_new(lua_State *L, int narray, int nhash) {
  Table *t = static_cast<Table *>(gc_new(L, sizeof(Table), T_TABLE));
  t->tag = T_TABLE;
  t->asize = 0;
  t->hsize = 0;
  t->hused = 0;
  t->arr = nullptr;
  t->node = nullptr;
  t->gclist = nullptr;
  if (narray < 0) narray = 0;
  if (nhash < 0) nhash = 0;
  if (narray > (1 << MAX_ABITS)) narray = 1 << MAX_ABITS;
  uint32_t hs = 0;
  if (nhash > 0) {
    hs = 4;
    while (max_fill(hs) < uint32_t(nhash) && hs < (1u << 30)) hs *= 2;
  }
  alloc_storage(L, uint32_t(narray), hs, &t->arr, &t->node);
  t->asize = uint32_t(narray);
  t->hsize = hs;
  return t;
}

void tab_free(lua_State *L, Table *t) {
  mem_free(L, storage_of(t), storage_bytes(t->asize, t->hsize));
  mem_free(L, t, sizeof(Table));
}

static const Value *hash_find(const Table *t, const Value *key) {
  if (t->hsize == 0) return nullptr;
  uint32_t mask = t->hsize - 1;
  uint32_t i = hash_key(key) & mask;
  for (;;) {
    const Node *n = &t->node[i];
    if (n->key.tt == T_NIL) return nullptr;
    if (key_matches(&n->key, key)) return &n->val;
    i = (i + 1) & mask;
  }
}

const Value *tab_getnum(Table *t, double n) {
  long i = array_index(t, n);
  if (i >= 0) return &t->arr[i];
  Value k;
  set_num(&k, n);
  const Value *v = hash_find(t, &k);
  return v ? v : &nil_value;
}

const Value *tab_get(Table *t, const Value *key) {
  switch (key->tt) {
    case T_NUMBER: return tab_getnum(t, key->v.n);
    case T_STRING: return tab_getstr(t, key->v.s);
    case T_NIL: return &nil_value;
    default: {
      const Value *v = hash_find(t, key);
      return v ? v : &nil_value;
    }
  }
}

// --- resizing ------------------------------------------------------------------

static int ceil_log2(uint64_t x) {
  int l = 0;
  while ((uint64_t(1) << l) < x) l++;
  return l;
}

// Counts an integral key into nums[ceil(log2(k))]; returns 1 if counted.
static int count_int(const Value *key, uint32_t *nums) {
  if (key->tt != T_NUMBER) return 0;
  double n = key->v.n;
  if (n >= 1 && n <= double(1 << MAX_ABITS) && double(long(n)) == n) {
    nums[ceil_log2(uint64_t(n))]++;
    return 1;
  }
  return 0;
}

static void insert_fresh(Table *t, const Value *key, const Value *val) {
  if (key->tt == T_NUMBER) {
    long i = array_index(t, key->v.n);
    if (i >= 0) {
      t->arr[i] = *val;
      return;
    }
  }
  uint32_t mask = t->hsize - 1;
  uint32_t i = hash_key(key) & mask;
  while (t->node[i].key.tt != T_NIL) i = (i + 1) & mask;
  t->node[i].key = *key;
  t->node[i].val = *val;
  t->hused++;
  eng_assert(t->hused < t->hsize);  // an empty node ends every probe
}

// Hash part size for n live keys: a power of two that holds them.
static uint32_t hash_size_for(lua_State *L, uint32_t n) {
  if (n == 0) return 0;
  uint32_t hsize = 4;
  while (max_fill(hsize) < n) {
    if (hsize >= (1u << 30)) mem_realloc(L, nullptr, 0, ~size_t(0));
    hsize *= 2;
  }
  return hsize;
}

// Moves every live entry into new storage of the given sizes.
static void resize(lua_State *L, Table *t, uint32_t asize, uint32_t hsize) {
  Value *oldarr = t->arr;
  uint32_t oldasize = t->asize;
  Node *oldnode = t->node;
  uint32_t oldhsize = t->hsize;
  void *oldstorage = storage_of(t);
  Value *narr;
  Node *nnode;
  alloc_storage(L, asize, hsize, &narr, &nnode);
  t->arr = narr;
  t->asize = asize;
  t->node = nnode;
  t->hsize = hsize;
  t->hused = 0;
  uint32_t keep = oldasize < asize ? oldasize : asize;
  if (keep) memcpy(static_cast<void *>(narr), oldarr, keep * sizeof(Value));
  for (uint32_t i = keep; i < oldasize; i++)
    if (oldarr[i].tt != T_NIL) {
      Value k;
      set_num(&k, double(i) + 1);
      insert_fresh(t, &k, &oldarr[i]);
    }
  for (uint32_t i = 0; i < oldhsize; i++) {
    Node *n = &oldnode[i];
    if (node_live(n)) insert_fresh(t, &n->key, &n->val);
  }
  mem_free(L, oldstorage, storage_bytes(oldasize, oldhsize));
}

// Rebuilds the table so that `extra` (a key about to be inserted) fits.
static void rehash(lua_State *L, Table *t, const Value *extra) {
  uint32_t nums[MAX_ABITS + 1] = {0};
  uint32_t total = 0, nint = 0;
  for (uint32_t i = 0; i < t->asize; i++)
    if (t->arr[i].tt != T_NIL) {
      nums[ceil_log2(uint64_t(i) + 1)]++;
      nint++;
      total++;
    }
  uint32_t inhash = 0;
  for (uint32_t i = 0; i < t->hsize; i++) {
    Node *n = &t->node[i];
    if (node_live(n)) {
      nint += count_int(&n->key, nums);
      total++;
      inhash++;
    }
  }
  nint += count_int(extra, nums);
  total++;
  // Largest power of two n such that more than half of 1..n are in use.
  uint32_t asize = 0, inarray = 0, acc = 0;
  for (int b = 0; b <= MAX_ABITS && (uint32_t(1) << b) / 2 < nint; b++) {
    acc += nums[b];
    if (acc > (uint32_t(1) << b) / 2) {
      asize = uint32_t(1) << b;
      inarray = acc;
    }
  }
  // Where keys have gone (slots used beyond the live keys), a quarter more
  // room than the live keys need: otherwise a table whose keys come and go
  // near a size boundary rehashes on almost every insertion. A table that
  // only grew gets the size that holds its keys.
  uint32_t nhash = total - inarray;
  uint32_t slack = t->hused > inhash ? nhash / 4 : 0;
  resize(L, t, asize, hash_size_for(L, nhash + slack));
}

// Appending key asize + 1 doubles the array part instead of filling the
// hash part first.
static void grow_array(lua_State *L, Table *t) {
  uint32_t asize = t->asize ? t->asize * 2 : 4;
  uint32_t nhash = 0;
  for (uint32_t i = 0; i < t->hsize; i++) {
    Node *n = &t->node[i];
    if (!node_live(n)) continue;
    if (n->key.tt == T_NUMBER && n->key.v.n >= 1 && n->key.v.n <= asize &&
        double(long(n->key.v.n)) == n->key.v.n)
      continue;
    nhash++;
  }
  if (t->hsize == 0) {  // array only: grow the block in place
    Value *a = static_cast<Value *>(
        mem_realloc(L, t->arr, size_t(t->asize) * sizeof(Value), size_t(asize) * sizeof(Value)));
    for (uint32_t i = t->asize; i < asize; i++) set_nil(&a[i]);
    t->arr = a;
    t->asize = asize;
    return;
  }
  resize(L, t, asize, hash_size_for(L, nhash));
}

static Value *hash_grow_set(lua_State *L, Table *t, const Value *key);

// The end of a probe that did not find key: it takes the first tombstone
// the probe met, else the empty node where the probe ended if the part
// may hold one more key, else the table grows.
static inline Value *hash_insert(lua_State *L, Table *t, const Value *key, Node *tomb, Node *empty) {
  if (tomb) {
    tomb->key = *key;
    set_nil(&tomb->val);
    return &tomb->val;
  }
  if (t->hused + 1 <= max_fill(t->hsize)) {
    empty->key = *key;
    set_nil(&empty->val);
    t->hused++;
    eng_assert(t->hused < t->hsize);
    return &empty->val;
  }
  return hash_grow_set(L, t, key);
}

static Value *hash_set(lua_State *L, Table *t, const Value *key) {
  if (t->hsize == 0) return hash_grow_set(L, t, key);
  uint32_t mask = t->hsize - 1;
  uint32_t i = hash_key(key) & mask;
  Node *tomb = nullptr;
  for (;;) {
    Node *n = &t->node[i];
    if (n->key.tt == T_NIL) return hash_insert(L, t, key, tomb, n);
    if (n->key.tt == T_DEADKEY) {
      if (!tomb) tomb = n;
    } else if (key_matches(&n->key, key)) {
      return &n->val;
    }
    i = (i + 1) & mask;
  }
}

// The rare path of hash_set, kept out of line so that the common one
// stays short: the table is rebuilt so that key fits, then key is set.
__attribute__((noinline)) static Value *hash_grow_set(lua_State *L, Table *t, const Value *key) {
  rehash(L, t, key);
  if (key->tt == T_NUMBER) {
    long ai = array_index(t, key->v.n);
    if (ai >= 0) return &t->arr[ai];
  }
  return hash_set(L, t, key);
}

Value *tab_setnum(lua_State *L, Table *t, double n) {
  long i = array_index(t, n);
  if (i >= 0) return &t->arr[i];
  if (n == double(t->asize) + 1 && t->asize < (1u << MAX_ABITS)) {
    grow_array(L, t);
    return &t->arr[long(n) - 1];
  }
  if (n != n) call_runerror(L, "table index is NaN");
  Value k;
  set_num(&k, n == 0 ? 0.0 : n);
  return hash_set(L, t, &k);
}

// hash_set for a string key: a node matches by its key's string alone.
Value *tab_setstr(lua_State *L, Table *t, TString *s) {
  Value k;
  set_str(&k, s);
  if (t->hsize == 0) return hash_grow_set(L, t, &k);
  uint32_t mask = t->hsize - 1;
  uint32_t i = s->hash & mask;
  Node *tomb = nullptr;
  for (;;) {
    Node *n = &t->node[i];
    if (n->key.tt == T_STRING) {
      if (n->key.v.s == s) return &n->val;
    } else if (n->key.tt == T_NIL) {
      return hash_insert(L, t, &k, tomb, n);
    } else if (n->key.tt == T_DEADKEY && !tomb) {
      tomb = n;
    }
    i = (i + 1) & mask;
  }
}

Value *tab_set(lua_State *L, Table *t, const Value *key) {
  switch (key->tt) {
    case T_NUMBER: return tab_setnum(L, t, key->v.n);
    case T_STRING: return tab_setstr(L, t, key->v.s);
    case T_NIL: call_runerror(L, "table index is nil");
    default: return hash_set(L, t, key);
  }
}

bool tab_next(lua_State *L, Table *t, Value *kv) {
  uint32_t i;  // first slot index to examine
  const Value *key = &kv[0];
  if (key->tt == T_NIL) {
    i = 0;
  } else {
    long ai = key->tt == T_NUMBER ? array_index(t, key->v.n) : -1;
    if (ai >= 0) {
      i = uint32_t(ai) + 1;
    } else {
      const Value *slot = hash_find(t, key);
      if (slot == nullptr) call_runerror(L, "invalid key for `next'");
      const Node *n =
          reinterpret_cast<const Node *>(reinterpret_cast<const char *>(slot) - offsetof(Node, val));
      i = t->asize + uint32_t(n - t->node) + 1;
    }
  }
  for (; i < t->asize; i++)
    if (t->arr[i].tt != T_NIL) {
      set_num(&kv[0], double(i) + 1);
      kv[1] = t->arr[i];
      return true;
    }
  for (i -= t->asize; i < t->hsize; i++) {
    Node *n = &t->node[i];
    if (node_live(n)) {
      kv[0] = n->key;
      kv[1] = n->val;
      return true;
    }
  }
  return false;
}

int tab_getn(lua_State *L, Table *t) {
  const Value *n = tab_getstr(t, L->nname);
  double m = 0;
  if (n->tt == T_NUMBER) {
    m = n->v.n;
  } else {
    for (uint32_t i = t->asize; i > 0; i--)
      if (t->arr[i - 1].tt != T_NIL) {
        m = i;
        break;
      }
    for (uint32_t i = 0; i < t->hsize; i++) {
      Node *nd = &t->node[i];
      if (nd->key.tt == T_NUMBER && nd->val.tt != T_NIL && nd->key.v.n > m) m = nd->key.v.n;
    }
  }
  if (!(m > INT_MIN)) return m != m ? 0 : INT_MIN;
  if (m >= double(INT_MAX)) return INT_MAX;
  return int(m);
}

}  // namespace eng
