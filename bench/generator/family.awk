# Writes a package of one benchmark family (PKG) and the C header that
# declares what its binding refers to (HDR).
#   awk -v family=F -v n=N -v pkg=FILE -v hdr=FILE -f family.awk
# Families:
#   consts    n constructs in groups of five: a define, an enumeration, a
#             typedef, a verbatim line, a module holding a define and an
#             enumeration
#   typedefs  n pairs "typedef int tI; tI fI (tI a);"
#   header    n copies, renamed, of a library header's shape: opaque
#             handles, integer typedefs, result codes, flag enumerations
#             and an interface of functions over handles and strings
function out(s) { print s > pkg }
function decl(s) { print s > hdr }
BEGIN {
  out("$#include \"bench.h\"")
  decl("#include <stdbool.h>")
  decl("#include \"gribo.h\"")
  if (family == "consts") consts()
  else if (family == "typedefs") typedefs()
  else if (family == "header") header()
  else { print "family.awk: unknown family " family > "/dev/stderr"; exit 1 }
}
function consts(   i) {
  for (i = 0; i < n; i += 5) {
    out("#define C" i " @ c" i)
    decl("#define C" i " " i)
    out("enum e" i " { E" i "_A, E" i "_B @ b" i " = 2, E" i "_C };")
    decl("enum e" i " { E" i "_A, E" i "_B = 2, E" i "_C };")
    out("typedef unsigned long int t" i ";")
    out("$$/* line " i " */")
    out("module m" i " {\n #define D" i "\n enum { M" i " };\n}")
    decl("#define D" i " 1")
    decl("enum { M" i " };")
  }
}
function typedefs(   i) {
  for (i = 0; i < n; i++) {
    out("typedef int t" i ";")
    out("t" i " f" i " (t" i " a);")
    decl("typedef int t" i ";")
    decl("t" i " f" i " (t" i " a);")
  }
}
# One copy: every name carries the suffix _k.
function header(   k, s, i, j) {
  for (k = 0; k < n; k++) {
    s = "_" k
    both("typedef struct db" s " db" s ";")
    both("typedef struct stmt" s " stmt" s ";")
    both("typedef struct blob" s " blob" s ";")
    both("typedef struct backup" s " backup" s ";")
    both("typedef long int i64" s ";")
    both("typedef unsigned long int u64" s ";")
    both("typedef int rc" s ";")
    both("typedef double real" s ";")
    for (i = 0; i < 24; i++) {
      out("#define DB" s "_CODE" i " " i)
      decl("#define DB" s "_CODE" i " " i)
    }
    both("enum { DB" s "_OPEN_READONLY = 1, DB" s "_OPEN_READWRITE = 2, DB" s "_OPEN_CREATE = 4, DB" s "_OPEN_URI = 64, DB" s "_OPEN_MEMORY = 128 };")
    both("typedef enum { DB" s "_INTEGER = 1, DB" s "_FLOAT, DB" s "_TEXT, DB" s "_BLOB, DB" s "_NULL } type" s ";")
    both("const char* db_libversion" s " (void);")
    both("int db_libversion_number" s " (void);")
    both("rc" s " db_open" s " (const char* filename, db" s "* handle);")
    both("rc" s " db_open_v2" s " (const char* filename, db" s "* handle, int flags, const char* vfs);")
    both("rc" s " db_close" s " (db" s "* handle);")
    both("rc" s " db_exec" s " (db" s "* handle, const char* sql, void* arg, char* errmsg);")
    both("i64" s " db_last_insert_rowid" s " (db" s "* handle);")
    both("void db_set_last_insert_rowid" s " (db" s "* handle, i64" s " rowid);")
    both("int db_changes" s " (db" s "* handle);")
    both("i64" s " db_total_changes" s " (db" s "* handle);")
    both("void db_interrupt" s " (db" s "* handle);")
    both("int db_complete" s " (const char* sql);")
    both("rc" s " db_busy_timeout" s " (db" s "* handle, int ms);")
    both("u64" s " db_memory_used" s " (void);")
    both("u64" s " db_memory_highwater" s " (int reset);")
    both("void* db_malloc" s " (int n);")
    both("void* db_realloc" s " (void* p, int n);")
    both("void db_free" s " (void* p);")
    both("rc" s " db_errcode" s " (db" s "* handle);")
    both("rc" s " db_extended_errcode" s " (db" s "* handle);")
    both("const char* db_errmsg" s " (db" s "* handle);")
    both("const char* db_errstr" s " (int code);")
    both("int db_limit" s " (db" s "* handle, int id, int value);")
    both("rc" s " db_prepare" s " (db" s "* handle, const char* sql, int nbyte, stmt" s "* out, const char* tail);")
    both("const char* db_sql" s " (stmt" s "* s);")
    both("bool db_stmt_readonly" s " (stmt" s "* s);")
    both("int db_bind_parameter_count" s " (stmt" s "* s);")
    both("const char* db_bind_parameter_name" s " (stmt" s "* s, int i);")
    both("int db_bind_parameter_index" s " (stmt" s "* s, const char* name);")
    both("rc" s " db_bind_double" s " (stmt" s "* s, int i, real" s " v);")
    both("rc" s " db_bind_int" s " (stmt" s "* s, int i, int v);")
    both("rc" s " db_bind_int64" s " (stmt" s "* s, int i, i64" s " v);")
    both("rc" s " db_bind_null" s " (stmt" s "* s, int i);")
    both("rc" s " db_bind_text" s " (stmt" s "* s, int i, const char* v, int n);")
    both("rc" s " db_bind_blob" s " (stmt" s "* s, int i, void* v, int n);")
    both("rc" s " db_clear_bindings" s " (stmt" s "* s);")
    both("int db_column_count" s " (stmt" s "* s);")
    both("const char* db_column_name" s " (stmt" s "* s, int i);")
    both("const char* db_column_decltype" s " (stmt" s "* s, int i);")
    both("rc" s " db_step" s " (stmt" s "* s);")
    both("int db_data_count" s " (stmt" s "* s);")
    both("real" s " db_column_double" s " (stmt" s "* s, int i);")
    both("int db_column_int" s " (stmt" s "* s, int i);")
    both("i64" s " db_column_int64" s " (stmt" s "* s, int i);")
    both("const char* db_column_text" s " (stmt" s "* s, int i);")
    both("int db_column_bytes" s " (stmt" s "* s, int i);")
    both("int db_column_type" s " (stmt" s "* s, int i);")
    both("rc" s " db_finalize" s " (stmt" s "* s);")
    both("rc" s " db_reset" s " (stmt" s "* s);")
    both("rc" s " db_blob_open" s " (db" s "* handle, const char* table, const char* column, i64" s " row, int flags, blob" s "* out);")
    both("rc" s " db_blob_close" s " (blob" s "* b);")
    both("int db_blob_bytes" s " (blob" s "* b);")
    both("rc" s " db_blob_read" s " (blob" s "* b, void* data, int n, int offset);")
    both("rc" s " db_blob_write" s " (blob" s "* b, void* data, int n, int offset);")
    both("backup" s "* db_backup_init" s " (db" s "* dest, const char* dname, db" s "* src, const char* sname);")
    both("rc" s " db_backup_step" s " (backup" s "* b, int pages);")
    both("rc" s " db_backup_finish" s " (backup" s "* b);")
    both("int db_backup_remaining" s " (backup" s "* b);")
    both("int db_threadsafe" s " (void);")
    both("rc" s " db_sleep" s " (int ms);")
    both("rc" s " db_status" s " (int op, int* current, int* highwater, int reset);")
    both("rc" s " db_db_status" s " (db" s "* handle, int op, int* current, int* highwater, int reset);")
    both("int db_keyword_count" s " (void);")
    both("rc" s " db_keyword_name" s " (int i, char* name, int* n);")
    both("int db_strglob" s " (const char* glob, const char* str);")
    both("int db_strlike" s " (const char* glob, const char* str, unsigned int esc);")
    both("extern int db_temp_directory_set" s ";")
    both("extern char* db_temp_directory" s ";")
    both("extern const char* db_version" s ";")
  }
}
# A line that the package and the header share; the header drops nothing,
# the package drops "extern".
function both(line,   p) {
  decl(line)
  p = line
  sub(/^extern /, "", p)
  out(p)
}
