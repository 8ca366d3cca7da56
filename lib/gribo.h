/*
** gribo.h -- public interface of the gribo runtime library.
** Every generated binding includes this header and nothing else: it makes
** the Lua 4.0 C API, NULL, malloc and free visible and declares the
** functions that bindings and applications call.
*/
#ifndef GRIBO_H
#define GRIBO_H

#include <stddef.h>
#include <stdlib.h>

/* A user's own Lua 4.0 headers carry no C++ guards. */
#ifdef __cplusplus
extern "C" {
#endif
#include "lua.h"
#ifdef __cplusplus
}
#endif

/* Any Lua value, passed by its stack position (0: no value). */
typedef int LUA_VALUE;

#ifdef __cplusplus
extern "C" {
#endif

/* Opening, type registry and type tests */
int gribo_open(lua_State *L);
void gribo_usertype(lua_State *L, const char *type);
int gribo_tag(lua_State *L, const char *type);
const char *gribo_type(lua_State *L, int lo);
int gribo_istype(lua_State *L, int narg, int tag, int def);
int gribo_arrayistype(lua_State *L, int narg, int tag, int dim, int def);
int gribo_isnoobj(lua_State *L, int narg);
int gribo_isobject(lua_State *L, int narg, int tag, int def);
int gribo_arrayisobject(lua_State *L, int narg, int tag, int dim, int def);

/* Error reporting: raises a Lua error, never returns */
void gribo_error(lua_State *L, const char *msg);
/* The refusal of a generated setter, returned by it: raised as gribo_error
   does, or, when the setter runs as a plain call, handed to its caller. */
int gribo_seterror(lua_State *L, const char *msg);

/* Numbers converted to integer C types (type: GRIBO_INTTYPE of the C type)
   and dimensions of variable-size array arguments */
int gribo_isinteger(lua_State *L, int narg, int type, int def);
int gribo_arrayisinteger(lua_State *L, int narg, int type, int dim, int def);
int gribo_isdimension(lua_State *L, int narg, double dim);

/* Memory the state owns for generated code: storage of a variable-size
   array argument and the copy of a string passed to a writable char*
   parameter (freed by a collection once the wrapper is gone), and the
   copy of a string assigned to a writable char* variable at address where
   (kept until the variable is assigned again) */
void *gribo_newarray(lua_State *L, int dim, size_t size);
/* The same storage for a block made elsewhere (the C++ objects of an array
   argument): an empty slot held on the stack, whose block the collector
   releases with release; and the error of storage that cannot be had */
void **gribo_newholder(lua_State *L, void (*release)(void *block));
void gribo_arraymemoryerror(lua_State *L, int dim);
char *gribo_stringarg(lua_State *L, const char *s);
char *gribo_stringcopy(lua_State *L, int narg, void *where);

/* An exception caught in a wrapper: its text is kept (NULL: an exception
   that is not a std::exception), then raised as a Lua error once the
   handler has ended */
int gribo_exception(const char *what);
void gribo_raiseexception(lua_State *L);

/* Reading arguments */
double gribo_getnumber(lua_State *L, int narg, double def);
const char *gribo_getstring(lua_State *L, int narg, const char *def);
void *gribo_getuserdata(lua_State *L, int narg, void *def);
void *gribo_getusertype(lua_State *L, int narg, void *def);
int gribo_getvalue(lua_State *L, int narg, int def);
int gribo_getbool(lua_State *L, int narg, int def);

/* Reading elements of a table argument (lo: absolute position) */
double gribo_getfieldnumber(lua_State *L, int lo, int index, double def);
const char *gribo_getfieldstring(lua_State *L, int lo, int index, const char *def);
void *gribo_getfielduserdata(lua_State *L, int lo, int index, void *def);
void *gribo_getfieldusertype(lua_State *L, int lo, int index, void *def);
int gribo_getfieldvalue(lua_State *L, int lo, int index, int def);
int gribo_getfieldbool(lua_State *L, int lo, int index, int def);

/* Pushing results */
void gribo_pushnumber(lua_State *L, double value);
void gribo_pushstring(lua_State *L, const char *value);
void gribo_pushuserdata(lua_State *L, void *value);
void gribo_pushusertype(lua_State *L, void *value, int tag);
void gribo_pushvalue(lua_State *L, int lo);
void gribo_pushbool(lua_State *L, int value);

/* Writing elements of a table argument (lo: absolute position) */
void gribo_pushfieldnumber(lua_State *L, int lo, int index, double v);
void gribo_pushfieldstring(lua_State *L, int lo, int index, const char *v);
void gribo_pushfielduserdata(lua_State *L, int lo, int index, void *v);
void gribo_pushfieldusertype(lua_State *L, int lo, int index, void *v, int tag);
void gribo_pushfieldvalue(lua_State *L, int lo, int index, int v);
void gribo_pushfieldbool(lua_State *L, int lo, int index, int v);

/* Registration (parent NULL: the table of globals; set NULL: read-only) */
void gribo_function(lua_State *L, const char *parent, const char *name, lua_CFunction func);
void gribo_constant(lua_State *L, const char *parent, const char *name, double value);
void gribo_globalvar(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set);
void gribo_tablevar(lua_State *L, const char *parent, const char *name, lua_CFunction get, lua_CFunction set);
/* As gribo_globalvar and gribo_tablevar, for the accessors that gribo
   writes: a getter fails only on an object without an address, a setter
   reports a refused value with gribo_seterror; both run as plain calls. */
void gribo_genglobalvar(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set);
/* As gribo_genglobalvar, for a setter that reads the new value at position
   3, where the write event leaves it (the name at 1, the accessor table at
   2): the handler calls it without moving anything. */
void gribo_eventglobalvar(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set);
void gribo_gentablevar(lua_State *L, const char *parent, const char *name, lua_CFunction get,
                       lua_CFunction set);
void gribo_globalarray(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set);
void gribo_tablearray(lua_State *L, const char *parent, const char *name, lua_CFunction get,
                      lua_CFunction set);
void gribo_module(lua_State *L, const char *name);
void gribo_cclass(lua_State *L, const char *name, const char *base);

/* Objects owned by Lua */
void *gribo_copy(lua_State *L, void *value, size_t size);
void *gribo_doclone(lua_State *L, void *value, int tag);

/* How an owned block that gribo_copy did not make is released (the C++
   copies of gribo_newcopy): one static record per type. */
typedef struct gribo_release {
  void (*release)(void *block);
} gribo_release;
void gribo_setrelease(lua_State *L, void *block, const gribo_release *how);
/* The release of the objects of the class of tag that no "delete" reaches
   (how NULL: none); isvirtual: its destructor is virtual, so it also
   releases objects of derived classes. */
void gribo_setclassrelease(lua_State *L, int tag, const gribo_release *how, int isvirtual);

/* The script-side module gribo: its C functions (lo, f, base, classobj:
   stack positions, 0 for no value) and the open and close functions of
   its binding */
void gribo_using(lua_State *L, int lo);
void gribo_foreach(lua_State *L, int lo, int f);
void gribo_class(lua_State *L, int lo, int base);
void gribo_instance(lua_State *L, int lo, int classobj);
int gribo_base(lua_State *L, int lo);
int gribo_cast(lua_State *L, int lo, const char *type);
void gribo_takeownership(lua_State *L, int lo);
int gribo_gribo_open(lua_State *L);
void gribo_gribo_close(lua_State *L);

#ifdef __cplusplus
}
#endif

/* C++ copies owned by Lua: made with new and the copy constructor, released
   with delete, so the destructor runs whether or not the package binds one. */
#ifdef __cplusplus
#include <exception>
#include <new>
#include <type_traits>
#include <typeinfo>
extern "C++" {
template <class T>
void griboI_deletecopy(void *block) {
  delete static_cast<T *>(block);
}

template <class T>
const gribo_release *griboI_releaseof() {
  static const gribo_release how = {&griboI_deletecopy<T>};
  return &how;
}

/* Objects of a class that the binding makes with new: released with
   delete. A polymorphic class whose destructor is not virtual: only an
   object whose dynamic type is the class itself (its tag may name an
   object of a derived class). A class whose destructor is not public, and
   any other object, has no sound release: it is left, never freed. */
inline void griboI_leaveobject(void *) {}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
template <class T>
void griboI_deleteexact(void *block) {
  T *object = static_cast<T *>(block);
  if (typeid(*object) == typeid(T)) delete object;
}
#pragma GCC diagnostic pop

typedef std::integral_constant<int, 0> griboI_leave;
typedef std::integral_constant<int, 1> griboI_delete;
typedef std::integral_constant<int, 2> griboI_delete_exact;

template <class T>
const gribo_release *griboI_classreleaseof(griboI_leave) {
  static const gribo_release how = {&griboI_leaveobject};
  return &how;
}

template <class T>
const gribo_release *griboI_classreleaseof(griboI_delete) {
  return griboI_releaseof<T>();
}

template <class T>
const gribo_release *griboI_classreleaseof(griboI_delete_exact) {
  static const gribo_release how = {&griboI_deleteexact<T>};
  return &how;
}

template <class T>
void griboI_setclassrelease(lua_State *L, const char *name) {
  typedef std::integral_constant<
      int, !std::is_destructible<T>::value                                           ? 0
           : !std::is_polymorphic<T>::value || std::has_virtual_destructor<T>::value ? 1
                                                                                     : 2>
      kind;
  gribo_setclassrelease(L, gribo_tag(L, name), griboI_classreleaseof<T>(kind()),
                        std::has_virtual_destructor<T>::value);
}

template <class T>
void *gribo_newcopy(lua_State *L, const T &value) {
  T *copy = new (std::nothrow) T(value);
  if (copy == NULL) gribo_error(L, "insuficient memory"); /* the documented text, spelling included */
  gribo_setrelease(L, static_cast<void *>(copy), griboI_releaseof<T>());
  return static_cast<void *>(copy);
}

/* The same copy made while a C++ object lives in the caller's frame, where
   no Lua error may be raised: a copy that cannot be had throws, the
   wrapper's handler reports it once the frame's objects are gone, and the
   caller records the release with gribo_setrelease after them. */
struct griboI_nocopy : std::exception {
  const char *what() const noexcept override { return "insuficient memory"; }
};

template <class T>
void *gribo_trycopy(const T &value) {
  T *copy = new (std::nothrow) T(value);
  if (copy == NULL) throw griboI_nocopy();
  return static_cast<void *>(copy);
}

/* The storage of an array argument of dim C++ objects, default-constructed
   and held by the state like gribo_newarray's, so that a Lua error leaves
   no object in a C++ frame and the collector destroys them. */
template <class T>
void griboI_deletearray(void *block) {
  delete[] static_cast<T *>(block);
}

template <class T>
T *gribo_newobjects(lua_State *L, int dim) {
  void **slot = gribo_newholder(L, &griboI_deletearray<T>);
  T *objects = new (std::nothrow) T[dim > 0 ? dim : 1];
  if (objects == NULL) gribo_arraymemoryerror(L, dim);
  *slot = static_cast<void *>(objects);
  return objects;
}
}
#endif

/* In the open function of a binding, after the class of T is registered
   under name: compiled as C++, the release of its objects; nothing in C. */
#ifdef __cplusplus
#define GRIBO_CLASSRELEASE(L, name, T) griboI_setclassrelease<T>(L, name)
#else
#define GRIBO_CLASSRELEASE(L, name, T) ((void)(L))
#endif

/* Size in bytes of an integer C type, negative for a signed type. */
#define GRIBO_INTTYPE(T) ((int)sizeof(T) * ((T)((T)0 - 1) < (T)1 ? -1 : 1))

/* The same for a scoped enumeration: the size and sign of its underlying
   type. */
#ifdef __cplusplus
#include <type_traits>
#define GRIBO_ENUMTYPE(T) GRIBO_INTTYPE(std::underlying_type<T>::type)
#endif

/* The call of a wrapper: compiled as C++, an exception that escapes it
   becomes a Lua error, raised after the handler has ended, so that the
   error unwinds no frame that holds the exception. */
#ifdef __cplusplus
#include <exception>
#define GRIBO_TRY        \
  int griboI_thrown = 0; \
  try
#define GRIBO_CATCH(L)                                \
  catch (const std::exception &griboI_e) {            \
    griboI_thrown = gribo_exception(griboI_e.what()); \
  }                                                   \
  catch (...) {                                       \
    griboI_thrown = gribo_exception(NULL);            \
  }                                                   \
  if (griboI_thrown) gribo_raiseexception(L);
#else
#define GRIBO_TRY
#define GRIBO_CATCH(L)
#endif

/* The memo of a call site of gribo_tag (see its fast path below) and the
   library's generation, advanced by every opening and closing of a state
   and every registration of a name. */
#if defined(__GNUC__)
#ifdef __cplusplus
extern "C" {
#endif
typedef struct griboI_tagsite {
  lua_State *L;
  long generation;
  int tag;
} griboI_tagsite;
extern volatile long griboI_tc_generation;
static inline long griboI_generation(void) {
  return __atomic_load_n(&griboI_tc_generation, __ATOMIC_ACQUIRE);
}
int griboI_tc_site(lua_State *L, const char *type, griboI_tagsite *site);
#ifdef __cplusplus
}
#endif
#endif

/* Fast paths of the calls that every wrapper makes, inlined into bindings;
   the functions of the same names handle every other case (the type rule
   is istype in gribo_tt.c; tests/lib/fast_test.cpp checks both agree). A position
   above the stack top reads as an empty slot (no tag, no type, number 0). */
#ifndef GRIBO_NO_FAST_PATHS
/* A number or a string carries its type as its tag. */
static inline int griboI_istype_fast(lua_State *L, int narg, int tag, int def) {
  if (narg > 0 && (tag == LUA_TNUMBER || tag == LUA_TSTRING ? lua_type(L, narg) : lua_tag(L, narg)) == tag)
    return 1;
  return gribo_istype(L, narg, tag, def);
}

static inline int griboI_isnoobj_fast(lua_State *L, int narg) {
  if (narg > lua_gettop(L)) return 1;
  return gribo_isnoobj(L, narg);
}

/* A number for an integer type of at most 4 bytes: its truncated value
   lies in the range when the value itself lies strictly inside the bounds
   widened by one below (and, unsigned, at -1). */
static inline int griboI_isinteger_fast(lua_State *L, int narg, int type, int def) {
  if (narg > 0 && type >= -4 && type <= 4 && type != 0 && lua_type(L, narg) == LUA_TNUMBER) {
    double v = lua_tonumber(L, narg);
    if (type < 0) {
      double half = (double)(1ULL << (-8 * type - 1));
      if (v > -half - 1.0 && v < half) return 1;
    } else if (v > -1.0 && v < (double)(1ULL << (8 * type))) return 1;
  }
  return gribo_isinteger(L, narg, type, def);
}

static inline double griboI_getnumber_fast(lua_State *L, int narg, double def) {
  if (def == 0 && narg > 0) return lua_tonumber(L, narg);
  return gribo_getnumber(L, narg, def);
}

static inline void *griboI_getusertype_fast(lua_State *L, int narg, void *def) {
  if (def == NULL && narg > 0) return lua_touserdata(L, narg);
  return gribo_getusertype(L, narg, def);
}

/* A call of gribo_tag that names its type with a literal keeps, in each
   thread, the tag it found for the last state it ran in, while the
   generation is unchanged. Only a literal keeps its text at a call site;
   any other name goes through the function, which compares the text. */
#if defined(__GNUC__)
static inline int griboI_tag_at(lua_State *L, const char *type, griboI_tagsite *site) {
  if (site->L == L && site->generation == griboI_generation()) return site->tag;
  return griboI_tc_site(L, type, site);
}

/* Each call site its own memo: in C a block-scope static, in C++ the one
   of the template instance of the site's own lambda type (so that the
   call may stand outside a function body too). */
#ifdef __cplusplus
extern "C++" {
template <class Site>
static inline int griboI_tag_site(Site, lua_State *L, const char *type) {
  static __thread griboI_tagsite site;
  return griboI_tag_at(L, type, &site);
}
}
#define griboI_tag_literal(L, type) griboI_tag_site([] {}, L, type)
#else
#define griboI_tag_literal(L, type)          \
  __extension__({                            \
    static __thread griboI_tagsite griboI_s; \
    griboI_tag_at(L, type, &griboI_s);       \
  })
#endif
#define gribo_tag(L, type) (__builtin_constant_p(type) ? griboI_tag_literal(L, type) : gribo_tag(L, type))
#endif

#define gribo_istype(L, narg, tag, def) griboI_istype_fast(L, narg, tag, def)
#define gribo_getusertype(L, narg, def) griboI_getusertype_fast(L, narg, def)
#define gribo_isnoobj(L, narg) griboI_isnoobj_fast(L, narg)
#define gribo_isinteger(L, narg, type, def) griboI_isinteger_fast(L, narg, type, def)
#define gribo_getnumber(L, narg, def) griboI_getnumber_fast(L, narg, def)
#define gribo_pushnumber(L, value) lua_pushnumber(L, value)
#endif

#endif
