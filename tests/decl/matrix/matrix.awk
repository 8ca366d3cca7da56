# Writes the matrix package (out=pkg) or its C header (out=h) from forms.txt:
# the types, then each form for each type it applies to.
BEGIN { FS = "|" }
/^type / { n++; tname[n] = substr($1, 6); tdef[n] = $2; tkind[n] = $3; next }
/^form / { m++; fwhere[m] = substr($1, 6); ftext[m] = $2; next }
END {
  if (out == "h") {
    print "#include <stdbool.h>"
    print "typedef struct Point { double x, y; } Point;"
  } else {
    print "$#include \"matrix.h\""
    print "typedef struct { double x; double y; } Point;"
  }
  print "typedef int Int;"
  print "typedef double Real;"
  print "typedef char* Text;"
  print "typedef Point Pt;"
  # idioms of real headers: an opaque handle, an export macro
  print "typedef struct sqlite3 sqlite3;"
  print "int sqlite3_close (sqlite3* db);"
  print "sqlite3* sqlite3_first (void);"
  if (out == "h") {
    print "#ifdef __cplusplus"
    print "#define API_EXPORT"
    print "struct Base { int b; };"
    print "class API_EXPORT Shape : public Base { public: int sides; int area (int scale); };"
    print "#endif"
  } else {
    print "$$#ifdef __cplusplus"
    print "struct Base { int b; };"
    print "class API_EXPORT Shape : public Base { int sides; int area (int scale); };"
    print "$$#endif"
  }
  for (f = 1; f <= m; f++) {
    for (t = 1; t <= n; t++) {
      if (index(fwhere[f], "value") && tkind[t] == "pointer") continue
      if (index(fwhere[f], "object") && tkind[t] != "object") continue
      if (index(ftext[f], " = D") && tdef[t] == "") continue
      d = ftext[f]
      gsub(/N/, "m" f "_" t, d)
      gsub(/T/, tname[t], d)
      gsub(/D/, tdef[t], d)
      if (out == "h") {
        sub(/ = [^,)]*/, "", d)
        gsub(/\[n\]/, "[]", d)
      }
      if (index(fwhere[f], "c++")) {
        print (out == "h" ? "#ifdef __cplusplus" : "$$#ifdef __cplusplus")
        print d
        print (out == "h" ? "#endif" : "$$#endif")
      } else {
        print d
      }
    }
  }
}
