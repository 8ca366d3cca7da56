/*
** Files of one run of the tool, as the generator scripts reach them.
**
** Inputs are read whole, and a failed read is an error like a failed open.
** An output that is a regular file, or that does not exist yet, is written
** to a temporary file beside it, which takes its place only when the run
** has succeeded; an output that is anything else (a device, a pipe, a
** terminal) is written in place and is never renamed over or removed.
** The run's result is kept here, outside the interpreter, so that it
** survives a run abandoned for lack of memory: the process then still
** reports the failure and removes its temporary files.
**
** Sections hold parts of the binding written while the package is still
** being parsed, to be copied into the output at the end: each is a file
** in TMPDIR (else /tmp) whose name is removed as soon as it is open, so
** that the system frees it when it is closed or the process ends, however
** the run ends.
**
** A digest of a text lets the generator know the constructs it has seen
** without keeping their texts, and one scan of where a step of its parse
** starts replaces searches there.
*/

#include "files.h"

#include <errno.h>
#include <ctype.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lauxlib.h"
#include "luaext.h"

/* Outputs of one run: the binding and the header. */
#define FILES_PENDING 4

typedef struct {
  char *temp;   /* written during the run */
  char *target; /* replaced by temp on success */
} Pending;

static Pending pending[FILES_PENDING];
static int succeeded;
static int reported;

/* nil and "{reason}: {name}", the form of the generator's file errors. */
static int failure(lua_State *L, int err, const char *name) {
  lua_pushnil(L);
  lua_pushstring(L, strerror(err));
  lua_pushstring(L, ": ");
  lua_pushstring(L, name);
  lua_concat(L, 3);
  return 2;
}

/* The size of a regular file, else 0: what the buffer reading it needs. */
static size_t file_size(FILE *f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? (size_t)st.st_size : 0;
}

/* _readwhole(name): the whole text of the file, or of standard input when
   name is nil; nil and the reason on failure. */
static int files_readwhole(lua_State *L) {
  const char *name = lua_isnull(L, 1) || lua_isnil(L, 1) ? NULL : luaL_check_string(L, 1);
  const char *shown = name ? name : "standard input";
  FILE *f = name ? fopen(name, "rb") : stdin;
  luaL_Buffer b;
  int err = 0;
  if (!f) return failure(L, errno, shown);
  luaL_buffinitsize(L, &b, file_size(f));
  for (;;) {
    char *p = luaL_prepbuffer(&b);
    size_t n;
    errno = 0;
    n = fread(p, 1, LUAL_BUFFERSIZE, f);
    luaL_addsize(&b, n);
    if (n < LUAL_BUFFERSIZE) {
      if (ferror(f)) err = errno ? errno : EIO;
      break;
    }
  }
  if (name) fclose(f);
  else clearerr(f);
  luaL_pushresult(&b);
  if (err) {
    lua_pop(L, 1);
    return failure(L, err, shown);
  }
  return 1;
}

static Pending *find_pending(const char *temp) {
  int i;
  for (i = 0; i < FILES_PENDING; i++)
    if (pending[i].temp && strcmp(pending[i].temp, temp) == 0) return &pending[i];
  return NULL;
}

static void drop_pending(Pending *p) {
  free(p->temp);
  free(p->target);
  p->temp = p->target = NULL;
}

/* The signals that end the process; their handler removes the temporary
   files (gribo_files_signals). */
static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

/* Holds the ending signals back while a temporary file is made and
   recorded (or removed), so that no signal comes between the two. */
static void hold_signals(sigset_t *old) {
  sigset_t set;
  size_t i;
  sigemptyset(&set);
  for (i = 0; i < sizeof(ending_signals) / sizeof(ending_signals[0]); i++) sigaddset(&set, ending_signals[i]);
  sigprocmask(SIG_BLOCK, &set, old);
}

static void release_signals(const sigset_t *old) { sigprocmask(SIG_SETMASK, old, NULL); }

/* _outputpath(target): the name to write the output under, a temporary
   file beside a regular target or the target itself; nil and the reason
   when the temporary file cannot be made. */
static int files_outputpath(lua_State *L) {
  const char *target = luaL_check_string(L, 1);
  char *real = NULL;
  const char *where = target;
  struct stat st;
  int exists;
  mode_t mode;
  char *temp;
  int fd;
  int i;
  sigset_t held;
  if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
    real = realpath(target, NULL);
    if (real) where = real;
  }
  exists = stat(where, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    free(real);
    lua_pushstring(L, target);
    return 1;
  }
  /* a file we may not write is not replaced either */
  if (exists && access(where, W_OK) != 0) {
    int err = errno;
    free(real);
    return failure(L, err, target);
  }
  if (exists) mode = st.st_mode & 07777;
  else {
    mode = umask(0);
    umask(mode);
    mode = 0666 & ~mode;
  }
  for (i = 0; i < FILES_PENDING && pending[i].temp; i++) {}
  temp = (char *)malloc(strlen(where) + 8);
  if (i == FILES_PENDING || !temp) {
    free(real);
    free(temp);
    return failure(L, ENOMEM, target);
  }
  sprintf(temp, "%s.XXXXXX", where);
  hold_signals(&held);
  fd = mkstemp(temp);
  if (fd < 0) {
    int err = errno;
    release_signals(&held);
    free(temp);
    free(real);
    if (exists) {
      /* no temporary file beside it (a directory we may not write): the
         file itself is written */
      lua_pushstring(L, target);
      return 1;
    }
    return failure(L, err, target);
  }
  if (fchmod(fd, mode) != 0 || close(fd) != 0) {
    int err = errno;
    remove(temp);
    release_signals(&held);
    free(temp);
    free(real);
    return failure(L, err, target);
  }
  pending[i].temp = temp;
  release_signals(&held);
  pending[i].target = real ? real : strdup(target);
  if (!pending[i].target) {
    remove(temp);
    drop_pending(&pending[i]);
    return failure(L, ENOMEM, target);
  }
  lua_pushstring(L, temp);
  return 1;
}

/* _commitoutput(path): a temporary file given by _outputpath takes the
   place of its target; 1, or nil and the reason. */
static int files_commitoutput(lua_State *L) {
  Pending *p = find_pending(luaL_check_string(L, 1));
  if (p) {
    if (rename(p->temp, p->target) != 0) {
      int err = errno;
      failure(L, err, p->target);
      remove(p->temp);
      drop_pending(p);
      return 2;
    }
    drop_pending(p);
  }
  lua_pushnumber(L, 1);
  return 1;
}

/* _flushcheck(handle): flushes an open file handle of the I/O library and
   tells whether every write to it so far succeeded; 1, or nil and the
   reason. */
static int files_flushcheck(lua_State *L) {
  FILE *f = (FILE *)lua_touserdata(L, 1);
  int bad;
  if (!f) lua_error(L, "_flushcheck: no file handle");
  bad = ferror(f);
  errno = 0;
  if (fflush(f) != 0 || bad) {
    int err = errno ? errno : EIO;
    lua_pushnil(L);
    lua_pushstring(L, strerror(err));
    return 2;
  }
  lua_pushnumber(L, 1);
  return 1;
}

/* _samefile(a, b): 1 when the names are one regular file, or one name of
   a file not there yet (writing one would destroy the other). Devices and
   pipes may serve twice. */
static int files_samefile(lua_State *L) {
  const char *a = luaL_check_string(L, 1);
  const char *b = luaL_check_string(L, 2);
  struct stat sa, sb;
  int same;
  if (stat(a, &sa) != 0) same = strcmp(a, b) == 0;
  else same = stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
  if (same) lua_pushnumber(L, 1);
  else lua_pushnil(L);
  return 1;
}

/* The name of a section's file in its directory, as mkstemp takes it. */
#define SECTION_NAME "/gribo.XXXXXX"

/* A section's stream writes blocks of SECTION_BUFFER bytes, not of the file
   system's block size: its buffer is the one kept for its descriptor's
   number. A descriptor is free again only once the stream that had it is
   closed, so no two open streams share a buffer. Buffers stay for the
   process; a descriptor past the table keeps the default buffer. */
#define SECTION_BUFFER 16384
#define SECTION_BUFFERED_FDS 64
static char *section_buffers[SECTION_BUFFERED_FDS];

static void buffer_section(FILE *f, int fd) {
  if (fd < 0 || fd >= SECTION_BUFFERED_FDS) return;
  if (!section_buffers[fd]) section_buffers[fd] = (char *)malloc(SECTION_BUFFER);
  if (section_buffers[fd]) setvbuf(f, section_buffers[fd], _IOFBF, SECTION_BUFFER);
}

/* _section(): a new section, an I/O library handle open for reading and
   writing (the handle tag is that of _STDOUT); nil and the reason when no
   file can be made. */
static int files_section(lua_State *L) {
  const char *dir = getenv("TMPDIR");
  char *name;
  int fd, err, tag;
  FILE *f = NULL;
  sigset_t held;
  if (!dir || !*dir) dir = "/tmp";
  name = (char *)malloc(strlen(dir) + sizeof(SECTION_NAME));
  if (!name) return failure(L, ENOMEM, dir);
  sprintf(name, "%s" SECTION_NAME, dir);
  hold_signals(&held);
  fd = mkstemp(name);
  err = errno;
  if (fd >= 0 && fd <= 2) {
    /* a standard stream that is closed keeps its number free: the section
       must not take it */
    int high = fcntl(fd, F_DUPFD, 3);
    err = errno;
    close(fd);
    fd = high;
    if (fd < 0) unlink(name);
  }
  if (fd >= 0) unlink(name);
  release_signals(&held);
  if (fd >= 0) {
    f = fdopen(fd, "w+");
    err = errno;
    if (!f) close(fd);
    else buffer_section(f, fd);
  }
  if (!f) {
    /* the name tried, as the template shows it */
    sprintf(name, "%s" SECTION_NAME, dir);
    failure(L, err, name);
    free(name);
    return 2;
  }
  free(name);
  lua_getglobal(L, "_STDOUT");
  tag = lua_tag(L, -1);
  lua_pop(L, 1);
  lua_pushusertag(L, f, tag);
  return 1;
}

/* nil, the reason (errno, else EIO) and the side of a copy that failed. */
static int copyfailed(lua_State *L, int side) {
  lua_pushnil(L);
  lua_pushstring(L, strerror(errno ? errno : EIO));
  lua_pushnumber(L, side);
  return 3;
}

/* _copysection(from, to): writes the whole text of the section from at the
   end of the handle to; 1, or nil, the reason and the side that failed (1
   reading from, 2 writing to). */
static int files_copysection(lua_State *L) {
  FILE *from = (FILE *)lua_touserdata(L, 1);
  FILE *to = (FILE *)lua_touserdata(L, 2);
  char buf[65536];
  size_t n;
  if (!from || !to) lua_error(L, "_copysection: no file handle");
  errno = 0;
  if (fflush(from) != 0 || ferror(from) || fseek(from, 0, SEEK_SET) != 0) return copyfailed(L, 1);
  while ((n = fread(buf, 1, sizeof buf, from)) > 0) {
    errno = 0;
    if (fwrite(buf, 1, n, to) != n) return copyfailed(L, 2);
  }
  if (ferror(from)) return copyfailed(L, 1);
  lua_pushnumber(L, 1);
  return 1;
}

/* A signal that ends the process removes the temporary files first. */
static void on_signal(int sig) {
  int i;
  for (i = 0; i < FILES_PENDING; i++)
    if (pending[i].temp) unlink(pending[i].temp);
  signal(sig, SIG_DFL);
  raise(sig);
}

void gribo_files_signals(void) {
  size_t i;
  for (i = 0; i < sizeof(ending_signals) / sizeof(ending_signals[0]); i++) {
    struct sigaction old;
    /* a signal ignored (nohup) stays ignored */
    if (sigaction(ending_signals[i], NULL, &old) == 0 && old.sa_handler != SIG_IGN)
      signal(ending_signals[i], on_signal);
  }
}

void gribo_files_failed(void) { reported = 1; }

/* _runfailed(): the generator has reported an error. */
static int files_runfailed(lua_State *L) {
  (void)L;
  gribo_files_failed();
  return 0;
}

/* _runsucceeded(): the run sequence has reached its end. */
static int files_runsucceeded(lua_State *L) {
  (void)L;
  succeeded = 1;
  return 0;
}

static void digests_open(lua_State *L);

void gribo_files_open(lua_State *L) {
  int i;
  for (i = 0; i < FILES_PENDING; i++) {
    if (pending[i].temp) remove(pending[i].temp);
    drop_pending(&pending[i]);
  }
  succeeded = reported = 0;
  lua_register(L, "_readwhole", files_readwhole);
  lua_register(L, "_outputpath", files_outputpath);
  lua_register(L, "_commitoutput", files_commitoutput);
  lua_register(L, "_flushcheck", files_flushcheck);
  lua_register(L, "_samefile", files_samefile);
  lua_register(L, "_section", files_section);
  lua_register(L, "_copysection", files_copysection);
  digests_open(L);
  lua_register(L, "_runfailed", files_runfailed);
  lua_register(L, "_runsucceeded", files_runsucceeded);
}

int gribo_files_close(void) {
  int i;
  if (succeeded) return 0;
  for (i = 0; i < FILES_PENDING; i++) {
    if (pending[i].temp) remove(pending[i].temp);
    drop_pending(&pending[i]);
  }
  /* the interpreter abandons a run that runs out of memory without calling
     the error handler */
  if (!reported) fputs("\n** gribo: not enough memory.\n\n", stderr);
  return 1;
}

/* Digest sets: the constructs a container has met, each known by the
   digest (digest_of) of its text without the white space around it,
   with where that text starts in the package text. A set is a userdata
   whose table is allocated apart from the interpreter's heap, so that the
   collector never walks its entries; the userdata's gc event frees it. An
   entry holds its digest plus one: 0 marks a free slot. */
typedef struct {
  unsigned long long key;
  double start;
} DigestEntry;

typedef struct {
  DigestEntry *entries;
  size_t size; /* a power of two, or 0 before the first entry */
  size_t count;
} DigestSet;

static int digest_tag = -1;

/* A 64-bit digest of n bytes, taken eight at a time: each word is mixed in
   by a multiplication, and the result goes through a final mix. */
static unsigned long long digest_of(const char *s, size_t n) {
  const unsigned long long k = 0x9E3779B97F4A7C15ULL;
  unsigned long long h = 0x243F6A8885A308D3ULL ^ (n * k);
  while (n >= 8) {
    unsigned long long w;
    memcpy(&w, s, 8);
    h = (h ^ w) * k;
    h ^= h >> 29;
    s += 8;
    n -= 8;
  }
  if (n > 0) {
    unsigned long long w = 0;
    memcpy(&w, s, n);
    h = (h ^ w) * k;
    h ^= h >> 29;
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

static int digestset_gc(lua_State *L) {
  DigestSet *set = (DigestSet *)lua_touserdata(L, 1);
  if (set) {
    free(set->entries);
    set->entries = NULL;
    set->size = set->count = 0;
  }
  return 0;
}

/* _digestset(): a new empty set. */
static int files_digestset(lua_State *L) {
  DigestSet *set;
  if (digest_tag < 0) {
    digest_tag = lua_newtag(L);
    lua_pushcfunction(L, digestset_gc);
    lua_settagmethod(L, digest_tag, "gc");
  }
  set = (DigestSet *)lua_newuserdata(L, sizeof(DigestSet));
  set->entries = NULL;
  set->size = set->count = 0;
  lua_settag(L, digest_tag);
  return 1;
}

static size_t digest_slot(const DigestSet *set, unsigned long long key) {
  size_t mask = set->size - 1;
  size_t i = (size_t)(key ^ (key >> 29)) & mask;
  while (set->entries[i].key != 0 && set->entries[i].key != key) i = (i + 1) & mask;
  return i;
}

/* Doubles the table (or makes its first one); 0 when memory runs out, the
   set then being as it was. */
static int digest_grow(DigestSet *set) {
  DigestSet bigger;
  size_t i;
  bigger.size = set->size ? 2 * set->size : 16;
  bigger.count = set->count;
  bigger.entries = (DigestEntry *)calloc(bigger.size, sizeof *bigger.entries);
  if (!bigger.entries) return 0;
  for (i = 0; i < set->size; i++)
    if (set->entries[i].key != 0) bigger.entries[digest_slot(&bigger, set->entries[i].key)] = set->entries[i];
  free(set->entries);
  *set = bigger;
  return 1;
}

/* _digestmark(set, s, b, e, at): the text of s from b to e (at: where b
   stands in the package text), trimmed. A digest not in the set is added
   with where the trimmed text starts, and nothing is returned; otherwise
   the start kept for it and where the trimmed text starts and ends in s
   (an empty text ends before it starts). */
static int files_digestmark(lua_State *L) {
  DigestSet *set = (DigestSet *)lua_touserdata(L, 1);
  size_t n;
  const char *s = luaL_check_lstr(L, 2, &n);
  double b = luaL_check_number(L, 3);
  double e = luaL_check_number(L, 4);
  double at = luaL_check_number(L, 5);
  size_t from, to, slot;
  unsigned long long h;
  if (!set || lua_tag(L, 1) != digest_tag) lua_error(L, "_digestmark: no digest set");
  if (!(b >= 1 && e <= (double)n && b <= e + 1)) lua_error(L, "_digestmark: range out of the text");
  from = (size_t)b - 1;
  to = (size_t)e;
  while (from < to && isspace((unsigned char)s[from])) from++;
  while (to > from && isspace((unsigned char)s[to - 1])) to--;
  h = digest_of(s + from, to - from);
  h += 1;
  if (h == 0) h = 1;
  if (set->size != 0) {
    slot = digest_slot(set, h);
    if (set->entries[slot].key == h) {
      lua_pushnumber(L, set->entries[slot].start);
      lua_pushnumber(L, (double)from + 1);
      lua_pushnumber(L, (double)to);
      return 3;
    }
  }
  if ((set->count + 1) * 4 > set->size * 3 && !digest_grow(set)) lua_error(L, "#not enough memory");
  slot = digest_slot(set, h);
  set->entries[slot].key = h;
  set->entries[slot].start = at + (double)(from - ((size_t)b - 1));
  set->count++;
  return 0;
}

/* _countbyte(s, c): how many times the byte c (a string of one) stands
   in s. */
static int files_countbyte(lua_State *L) {
  size_t n, nc, count = 0;
  const char *s = luaL_check_lstr(L, 1, &n);
  const char *c = luaL_check_lstr(L, 2, &nc);
  const char *end = s + n;
  if (nc != 1) lua_error(L, "_countbyte: the byte must be a string of one");
  while ((s = (const char *)memchr(s, c[0], (size_t)(end - s))) != NULL) {
    count++;
    s++;
  }
  lua_pushnumber(L, (double)count);
  return 1;
}

/* The bytes of a declaration's words ([_%w]), of white space, of the run
   of words, white space and the marks "@*&~" that a declaration starts
   with, and those that have no place in a declaration, by code: classes
   of the locale the tool runs in (it sets none), found when the helpers
   are registered. */
#define SCAN_WORD 1
#define SCAN_SPACE 2
#define SCAN_RUN 4
#define SCAN_CONTROL 8
static unsigned char scan_class[256];

static void scan_classes(void) {
  int c;
  for (c = 0; c < 256; c++) {
    int word = c == '_' || isalnum(c);
    int space = isspace(c) != 0;
    int mark = c == '@' || c == '*' || c == '&' || c == '~';
    int control = (c < 32 && !space) || c == 127;
    scan_class[c] = (unsigned char)((word ? SCAN_WORD : 0) | (space ? SCAN_SPACE : 0) |
                                    (word || space || mark ? SCAN_RUN : 0) | (control ? SCAN_CONTROL : 0));
  }
}

/* Whether the avail bytes at p begin with the word (field 1, pushed) of
   the entry at index entry; its length in *len. */
static int scan_word_at(lua_State *L, int entry, const unsigned char *p, size_t avail, size_t *len) {
  lua_rawgeti(L, entry, 1);
  if (lua_type(L, -1) != LUA_TSTRING) return 0;
  *len = lua_strlen(L, -1);
  return avail >= *len && memcmp(p, lua_tostring(L, -1), *len) == 0;
}

/* The key of the parse loop's candidates at at in s (n bytes), whose
   character there has code b: b, plus the part (field 2) of each entry
   of the list words[b] (a table at index words of the stack) whose word
   (field 1) the text begins with; when the text's word, which ends
   before wend, is that word whole and white space follows it, plus the
   part of each entry of its second words (field 3, a list of the same
   kind) whose word the text at at2 begins with. */
static double scan_key(lua_State *L, int words, const unsigned char *s, size_t n, size_t at, size_t wend,
                       size_t at2, int b) {
  /* the stack above top: the list, an entry, its word, part and second
     words, one of those, its word and part */
  int top = lua_gettop(L), list = top + 1, entry = top + 2, seconds = top + 5, second = top + 6;
  double key = b;
  int i, j;
  if (b < 0) return key;
  lua_rawgeti(L, words, b);
  for (i = 1; lua_istable(L, list); i++) {
    size_t len;
    lua_settop(L, list);
    lua_rawgeti(L, list, i);
    if (!lua_istable(L, entry)) break;
    if (!scan_word_at(L, entry, s + at, wend - at, &len)) continue;
    lua_rawgeti(L, entry, 2);
    key += lua_tonumber(L, entry + 2);
    if (at2 == 0 || wend - at != len) continue;
    lua_rawgeti(L, entry, 3);
    for (j = 1; lua_istable(L, seconds); j++) {
      size_t len2;
      lua_settop(L, seconds);
      lua_rawgeti(L, seconds, j);
      if (!lua_istable(L, second)) break;
      if (scan_word_at(L, second, s + at2, n - at2, &len2)) {
        lua_rawgeti(L, second, 2);
        key += lua_tonumber(L, second + 2);
      }
    }
  }
  lua_settop(L, top);
  return key;
}

/* _parsescan(s, pos [, words]): what the parse loop's step at pos of s
   starts with, read in one pass; a missing byte is -1. Returns
     at, b:       the first byte at or after pos that is no white space
                  (at is #s + 1 when there is none);
     wend:        the end of the word ([_%w]*) at at (at - 1 for none);
     at2:         when that word is followed by white space, the first
                  byte after it that is none (else 0);
     runend, bn:  the end of the run from pos of white space, [_%w] and
                  "@*&~" (pos - 1 for none), and the byte after it;
     key:         with the table of the patterns' words (words), the key of
                  the candidates there (scan_key); else b. */
static int files_parsescan(lua_State *L) {
  size_t n, at, wend, at2 = 0, run;
  const unsigned char *s = (const unsigned char *)luaL_check_lstr(L, 1, &n);
  double pos = luaL_check_number(L, 2);
  int b;
  double key;
  if (!(pos >= 1 && pos <= (double)n + 1)) lua_error(L, "_parsescan: position out of the text");
  if (!lua_isnull(L, 3)) luaL_checktype(L, 3, LUA_TTABLE);
  at = (size_t)pos - 1;
  while (at < n && (scan_class[s[at]] & SCAN_SPACE)) at++;
  wend = at;
  while (wend < n && (scan_class[s[wend]] & SCAN_WORD)) wend++;
  if (wend > at && wend < n && (scan_class[s[wend]] & SCAN_SPACE)) {
    at2 = wend;
    while (at2 < n && (scan_class[s[at2]] & SCAN_SPACE)) at2++;
  }
  run = (size_t)pos - 1;
  while (run < n && (scan_class[s[run]] & SCAN_RUN)) run++;
  b = at < n ? s[at] : -1;
  key = lua_isnull(L, 3) ? b : scan_key(L, 3, s, n, at, wend, at2, b);
  lua_pushnumber(L, (double)at + 1);
  lua_pushnumber(L, b);
  lua_pushnumber(L, (double)wend);
  lua_pushnumber(L, at2 ? (double)at2 + 1 : 0);
  lua_pushnumber(L, (double)run);
  lua_pushnumber(L, run < n ? s[run] : -1);
  lua_pushnumber(L, key);
  return 7;
}

/* _findcontrol(s, from): the place of the first byte at or after from in
   s that has no place in a declaration: a control character (NUL
   included) that is no white space, or DEL; nil when there is none. */
static int files_findcontrol(lua_State *L) {
  const unsigned long long ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  size_t n, i;
  const unsigned char *s = (const unsigned char *)luaL_check_lstr(L, 1, &n);
  double from = luaL_opt_number(L, 2, 1);
  if (!(from >= 1 && from <= (double)n + 1)) lua_error(L, "_findcontrol: position out of the text");
  i = (size_t)from - 1;
  while (i < n) {
    size_t end = i + 8 < n ? i + 8 : n;
    /* eight bytes none of which is below 32 or DEL are passed at once */
    if (end - i == 8) {
      unsigned long long w, del;
      memcpy(&w, s + i, 8);
      del = w ^ (127 * ones);
      if (!(((w - 32 * ones) & ~w & highs) | ((del - ones) & ~del & highs))) {
        i = end;
        continue;
      }
    }
    for (; i < end; i++)
      if (scan_class[s[i]] & SCAN_CONTROL) {
        lua_pushnumber(L, (double)i + 1);
        return 1;
      }
  }
  return 0;
}

/* _retype(s, word, r): s with each word followed by white space and "*"
   replaced by r, where the character before the word is none of [_%w] and
   stands after the text replaced before, as
   gsub(s, "([^%w_])" .. word .. "%s*%*", "%1" .. r) gives it (for a word
   of letters, digits and _, and an r without "%"); s itself when nothing
   is replaced. */
static int files_retype(lua_State *L) {
  size_t n, wn, rn, p = 0, from = 0;
  const char *s = luaL_check_lstr(L, 1, &n);
  const char *word = luaL_check_lstr(L, 2, &wn);
  const char *r = luaL_check_lstr(L, 3, &rn);
  luaL_Buffer b;
  int replaced = 0;
  if (wn == 0) lua_error(L, "_retype: the word is empty");
  /* p: the character before a place of the word */
  while (p + 1 + wn < n + 1) {
    const char *q = (const char *)memchr(s + p + 1, word[0], n - p - 1);
    size_t k;
    if (!q) break;
    p = (size_t)(q - s) - 1;
    if (n - p - 1 < wn) break;
    if ((scan_class[(unsigned char)s[p]] & SCAN_WORD) || memcmp(s + p + 1, word, wn) != 0) {
      p++;
      continue;
    }
    k = p + 1 + wn;
    while (k < n && (scan_class[(unsigned char)s[k]] & SCAN_SPACE)) k++;
    if (k == n || s[k] != '*') {
      p++;
      continue;
    }
    if (!replaced) luaL_buffinit(L, &b);
    replaced = 1;
    luaL_addlstring(&b, s + from, p + 1 - from);
    luaL_addlstring(&b, r, rn);
    from = p = k + 1;
  }
  if (!replaced) {
    lua_pushvalue(L, 1);
    return 1;
  }
  luaL_addlstring(&b, s + from, n - from);
  luaL_pushresult(&b);
  return 1;
}

/* Registers the digest sets' functions, _countbyte, _parsescan,
   _findcontrol and _retype. */
static void digests_open(lua_State *L) {
  lua_register(L, "_countbyte", files_countbyte);
  scan_classes();
  lua_register(L, "_parsescan", files_parsescan);
  lua_register(L, "_findcontrol", files_findcontrol);
  lua_register(L, "_retype", files_retype);
  digest_tag = -1;
  lua_register(L, "_digestset", files_digestset);
  lua_register(L, "_digestmark", files_digestmark);
}
