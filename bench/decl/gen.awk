# Writes a package of n functions and variables (PKG) and the C header
# that declares them (HDR): half with default values, some overloaded
# (through renaming, so that C sees distinct names), some with arrays and
# returned values.   awk -v n=N -v pkg=FILE -v hdr=FILE -f gen.awk
BEGIN {
  print "$#include \"bench.h\"" > pkg
  print "#include <stdbool.h>" > hdr
  print "#include \"gribo.h\"" > hdr
  for (i = 0; i < n; i++) {
    k = i % 10
    d = (int(i / 10) % 2 == 0)
    if (k == 0) {
      print "double f" i " (double a, double b" (d ? "=1" : "") ");" > pkg
      print "double f" i " (double a, double b);" > hdr
    } else if (k == 1) {
      print "int g" i " (int n, double v[n]" (d ? "=0" : "") ");" > pkg
      print "int g" i " (int n, double* v);" > hdr
    } else if (k == 2) {
      print "void h" i " (double* x, int* y" (d ? "=0" : "") ");" > pkg
      print "void h" i " (double* x, int* y);" > hdr
    } else if (k == 3) {
      print "int o" i "a@o" i " (int a" (d ? "=2" : "") ");" > pkg
      print "int o" i "b@o" i " (const char* s);" > pkg
      print "int o" i "a (int a);" > hdr
      print "int o" i "b (const char* s);" > hdr
    } else if (k == 4) {
      print "void fill" i " (double v[4], const char* s" (d ? "=\"x\"" : "") ");" > pkg
      print "void fill" i " (double v[4], const char* s);" > hdr
    } else if (k == 5) {
      print "const char* name" i " (int k" (d ? "=0" : "") ", bool b" (d ? "=1" : "") ");" > pkg
      print "const char* name" i " (int k, bool b);" > hdr
    } else if (k == 6) {
      print "double v" i ";" > pkg
      print "extern double v" i ";" > hdr
    } else if (k == 7) {
      print "const int c" i ";" > pkg
      print "extern const int c" i ";" > hdr
    } else if (k == 8) {
      print "char* s" i ";" > pkg
      print "extern char* s" i ";" > hdr
    } else {
      print "unsigned long u" i ";" > pkg
      print "extern unsigned long u" i ";" > hdr
    }
  }
}
