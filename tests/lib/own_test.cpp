// Objects owned by Lua: copies, their records, deletion when the owning
// userdata is collected or closed, script deletion and deleted objects.
#include "lib_fixture.h"

namespace {

// Counts live instances; copies remember their value.
struct Counted {
  static int live;
  int value;
  explicit Counted(int v) : value(v) { live++; }
  Counted(const Counted &other) : value(other.value) { live++; }
  ~Counted() { live--; }
};
int Counted::live = 0;

// Plain data, copied by bytes as a C binding does.
struct Bytes {
  int value;
};

int deletes = 0;
std::string delete_arg;

// The generated destructor wrapper's shape, for class Base.
int base_delete(lua_State *L) {
  if (!gribo_istype(L, 1, gribo_tag(L, "Base"), 0) || !gribo_isnoobj(L, 2))
    gribo_error(L, "#ferror in function 'delete'.");
  Counted *self = (Counted *)gribo_getusertype(L, 1, 0);
  delete_arg = gribo_type(L, 1);
  deletes++;
  delete self;
  return 0;
}

// make(type, n): an owned C++ copy; makec(type, n): an owned byte copy;
// adopt(type, n): a new object taken over with the collection step.
int make_f(lua_State *L) {
  int tag = gribo_tag(L, lua_tostring(L, 1));
  Counted value((int)lua_tonumber(L, 2));
  void *clone = gribo_newcopy(L, value);
  gribo_pushusertype(L, gribo_doclone(L, clone, tag), tag);
  return 1;
}
int makec_f(lua_State *L) {
  int tag = gribo_tag(L, lua_tostring(L, 1));
  Bytes value = {(int)lua_tonumber(L, 2)};
  void *clone = gribo_copy(L, (void *)&value, sizeof(Bytes));
  gribo_pushusertype(L, gribo_doclone(L, clone, tag), tag);
  return 1;
}
Counted *adopted = nullptr;
int adopt_f(lua_State *L) {
  int tag = gribo_tag(L, lua_tostring(L, 1));
  Counted *object = adopted = new Counted((int)lua_tonumber(L, 2));
  griboI_tm_takeownership(L, object, tag);
  gribo_pushusertype(L, object, tag);
  return 1;
}
// view(object, type): the same address with another tag.
int view_f(lua_State *L) {
  gribo_pushusertype(L, lua_touserdata(L, 1), gribo_tag(L, lua_tostring(L, 2)));
  return 1;
}
int value_f(lua_State *L) {
  Counted *self = (Counted *)gribo_getusertype(L, 1, 0);
  if (!gribo_istype(L, 1, gribo_tag(L, "const Base"), 0) || !self)
    gribo_error(L, "#ferror in function 'value'.");
  lua_pushnumber(L, self->value);
  return 1;
}

// Members read through an object: its value as a view of type Other, and
// its address as a plain userdata.
int get_inner(lua_State *L) {
  Counted *self = (Counted *)gribo_getusertype(L, 1, 0);
  gribo_pushusertype(L, &self->value, gribo_tag(L, "Other"));
  return 1;
}
int get_address(lua_State *L) {
  lua_pushuserdata(L, gribo_getusertype(L, 1, 0));
  return 1;
}

class OwnershipTest : public LibTest {
 protected:
  void SetUp() override {
    LibTest::SetUp();
    Counted::live = 0;
    deletes = 0;
    delete_arg.clear();
    for (const char *t : {"Base", "Derived", "Loose", "Other"}) gribo_usertype(L, t);
    gribo_cclass(L, "Base", "");
    gribo_function(L, "Base", "delete", base_delete);
    gribo_function(L, "Base", "value", value_f);
    gribo_tablevar(L, "Base", "inner", get_inner, nullptr);
    gribo_tablevar(L, "Base", "address", get_address, nullptr);
    gribo_cclass(L, "Derived", "Base");
    gribo_cclass(L, "Other", "");
    lua_register(L, "make", make_f);
    lua_register(L, "makec", makec_f);
    lua_register(L, "adopt", adopt_f);
    lua_register(L, "view", view_f);
  }
  void collect() { lua_setgcthreshold(L, 0); }
};

TEST_F(OwnershipTest, CollectedCopiesAreReleasedAsTheyWereMade) {
  // C++ copies go through delete (no "delete" wrapper call), byte copies
  // through free; the sanitizer build checks that each matches.
  struct {
    const char *make;
    int deletes;
  } cases[] = {
      {"make('Base', 1)", 0},     {"make('const Base', 2)", 0},
      {"make('Derived', 3)", 0},  {"make('Other', 4)", 0},
      {"make('Loose', 5)", 0},    {"make('const Loose', 6)", 0},
      {"makec('Other', 7)", 0},   {"makec('Loose', 8)", 0},
      {"adopt('Derived', 9)", 1}, {"adopt('const Derived', 10)", 1},
  };
  for (auto &c : cases) {
    deletes = 0;
    ok(std::string("local o = ") + c.make);
    collect();
    EXPECT_EQ(0, Counted::live) << c.make;
    EXPECT_EQ(c.deletes, deletes) << c.make;
  }
  EXPECT_EQ("Derived", delete_arg) << "a const owner is deleted through the non-const tag";
}

TEST_F(OwnershipTest, ObjectsStillReferencedStayAndCloseDeletesThem) {
  ok("a = make('Base', 1); b = adopt('Derived', 2); c = makec('Other', 3)");
  collect();
  EXPECT_EQ(2, Counted::live);
  ok("assert(a:value() == 1 and b:value() == 2)");
  lua_close(L);
  L = nullptr;
  EXPECT_EQ(0, Counted::live);
  EXPECT_EQ(1, deletes);
  SetUp();  // TearDown closes a state
}

TEST_F(OwnershipTest, MatesDoNotKeepOwnedObjectsAlive) {
  ok("a = make('Base', 1); a.note = 'x'; assert(a.note == 'x'); a = nil");
  collect();
  EXPECT_EQ(0, Counted::live);
  griboI_getregistry(L, GRIBO_REG_MATE);
  lua_pushnumber(L, gribo_tag(L, "Base"));
  lua_rawget(L, -2);
  ASSERT_TRUE(lua_istable(L, -1));
  lua_pushnil(L);
  EXPECT_EQ(0, lua_next(L, -2)) << "the mate went with its object";
}

TEST_F(OwnershipTest, ViewsNeitherOwnNorOutliveTheObject) {
  ok("a = adopt('Derived', 1); v = view(a, 'Base'); w = view(a, 'Other'); v = nil");
  collect();
  EXPECT_EQ(1, Counted::live) << "freeing a view deletes nothing";
  ok("b = view(a, 'Base'); a = nil");
  collect();
  EXPECT_EQ(0, Counted::live) << "freeing the owner deletes the object while a view exists";
  EXPECT_EQ(Strings{"use of a deleted object"}, reported("x = b.value", true));
  EXPECT_EQ(1u, reported("b:value()", true).size());
}

TEST_F(OwnershipTest, MembersReadThroughAnObjectKeepIt) {
  ok("v = make('Base', 1).inner; a = make('Base', 2).address");
  collect();
  EXPECT_EQ(1, Counted::live) << "the view keeps its object; a plain userdata does not";
  ok("v = nil");
  collect();
  collect();  // the first cycle frees the view, which held the object
  EXPECT_EQ(0, Counted::live);
  ok("o = adopt('Base', 3); w = o.inner; o:delete()");
  EXPECT_EQ(Strings{"use of a deleted object"}, reported("x = w.anything", true));
}

// A pointer member in the form gribo writes: NULL (read as nil) until
// linked is set, then a view of the object's value.
bool linked = false;
int get_link(lua_State *L) {
  Counted *self = (Counted *)gribo_getusertype(L, 1, 0);
  if (!self) gribo_error(L, "invalid 'self' in accessing variable 'link'");
  gribo_pushusertype(L, linked ? &self->value : nullptr, gribo_tag(L, "Other"));
  return 1;
}

TEST_F(OwnershipTest, MembersReadThroughTheCacheKeepTheirObject) {
  gribo_gentablevar(L, "Base", "link", get_link, nullptr);
  gribo_gentablevar(L, "Base", "own", get_inner, nullptr);
  linked = false;
  ok("a = make('Base', 1); assert(a.link == nil and a.link == nil)");  // the second read is cached
  linked = true;
  ok("v = a.link; b = make('Base', 2); w = b.own; w = b.own; a = nil; b = nil");
  collect();
  EXPECT_EQ(2, Counted::live) << "views read through cached getters keep their objects";
  ok("assert(v == v and w == w); v = nil; w = nil");
  collect();
  collect();
  EXPECT_EQ(0, Counted::live);
}

TEST_F(OwnershipTest, ScriptDeletion) {
  ok("a = adopt('Derived', 1); c = view(a, 'const Derived'); a:delete()");
  EXPECT_EQ(0, Counted::live);
  EXPECT_EQ(1, deletes);
  struct {
    const char *code;
    const char *message;
  } uses[] = {
      {"x = a.value", "use of a deleted object"},
      {"a.field = 1", "use of a deleted object"},
      {"x = c.value", "use of a deleted object"},
      {"a:delete()", "use of a deleted object"},
      {"Base.delete(a)",
       "error in function 'delete'.\n     argument #1 is 'deleted object'; 'Base' expected.\n"},
      {"x = Base.value(c)",
       "error in function 'value'.\n     argument #1 is 'deleted object'; 'const Base' expected.\n"},
  };
  for (auto &u : uses) EXPECT_EQ(Strings{u.message}, reported(u.code, true)) << u.code;
  collect();
  EXPECT_EQ(1, deletes) << "the collector does not delete it again";
  // an owned C++ copy deleted by the script: its record goes with it
  ok("b = make('Base', 2); b:delete(); b = nil");
  collect();
  EXPECT_EQ(0, Counted::live);
  EXPECT_EQ(2, deletes);
}

TEST_F(OwnershipTest, DeleteThatIsNoCFunctionOrFails) {
  // A Lua function is not called: the block is released with free.
  ok("rawset(Other, 'delete', function() called = 1 end); local o = makec('Other', 1)");
  collect();
  ok("assert(called == nil)");
  // An error inside "delete" is reported; the collection goes on.
  lua_register(L, "fail", [](lua_State *S) -> int {
    lua_error(S, "cannot delete");
    return 0;
  });
  ok("rawset(Other, 'delete', fail); local o = adopt('Other', 2); local p = make('Base', 3)");
  collect();
  EXPECT_EQ(Strings{"cannot delete"}, messages);
  EXPECT_EQ(1, Counted::live) << "the failed deletion leaves its object; the copy is released";
  delete adopted;
}

TEST_F(OwnershipTest, NewCopyRecordsItsRelease) {
  Counted original(7);
  void *copy = gribo_newcopy(L, original);
  ASSERT_NE(copy, static_cast<void *>(&original));
  EXPECT_EQ(7, static_cast<Counted *>(copy)->value);
  griboI_getregistry(L, GRIBO_REG_RELEASE);
  griboI_tm_pushaddress(L, copy);
  lua_rawget(L, -2);
  ASSERT_TRUE(lua_isnumber(L, -1));
  auto how = reinterpret_cast<const gribo_release *>(static_cast<uintptr_t>(lua_tonumber(L, -1)));
  how->release(copy);
  EXPECT_EQ(1, Counted::live);
  EXPECT_EQ(&original, gribo_doclone(L, &original, 0)) << "doclone returns its address";
}

// A type whose allocation always fails, as new does when memory runs out.
struct Unallocatable {
  static void *operator new(size_t, const std::nothrow_t &) noexcept { return nullptr; }
  static void operator delete(void *) noexcept {}
};

// The copy that cannot be made is a Lua error with the documented text,
// spelling included, and records nothing.
TEST_F(OwnershipTest, NewCopyWithoutMemoryIsAnError) {
  lua_register(L, "copy", [](lua_State *S) {
    Unallocatable value;
    gribo_newcopy(S, value);
    return 0;
  });
  EXPECT_EQ(Strings{"insuficient memory"}, reported("copy()", true));
}

}  // namespace
