# Writes a random package full of declarations, functions and variables:
# well-formed constructs mixed with damaged ones (tokens dropped, doubled
# or swapped).   awk -v seed=S -v n=N -f mutate.awk > FILE
function pick(list,   a, k) { k = split(list, a, "|"); return a[int(rand() * k) + 1] }
function decl(   s) {
  s = pick("||const |static |unsigned |static const |volatile ") \
      pick("int|double|char|bool|void|Point|myint|LUA_VALUE|float|long|ulong|Known|_x")
  s = s pick("| *| &| **| *&| & *|*|&| * *")
  s = s " " pick("a|b|x|value|p@q|v[10]|m[2][3]|w[n]|z[n*2]|t[]|[4]|a [3]|y=0|y = 1|s=\"x\"|q@r=2|@|=|k=[1]|int|Point|")
  return s
}
function params(   s, k, i) {
  k = int(rand() * 4)
  if (rand() < 0.1) return "(void)"
  s = "("
  for (i = 0; i < k; i++) s = s (i ? ", " : "") decl()
  return s ")"
}
function construct(   r) {
  r = rand()
  if (r < 0.35) return decl() params() pick("|const| const|co|c") pick(";| = 0;|{ return 0; }|{}")
  if (r < 0.6) return decl() ";"
  if (r < 0.7) return "class " pick("Point|Known|C") " { " construct() " " construct() " };"
  if (r < 0.75) return "module m { " construct() " }"
  if (r < 0.8) return "typedef " pick("int myint|unsigned long ulong|Point Known") ";"
  if (r < 0.85) return pick("~Point|Point|P") params() ";"
  return damage(decl() params() ";")
}
function damage(s,   i, c) {
  i = int(rand() * length(s)) + 1
  c = rand()
  if (c < 0.3) return substr(s, 1, i - 1) substr(s, i + 1)
  if (c < 0.6) return substr(s, 1, i) substr(s, i)
  if (c < 0.8) return substr(s, 1, i - 1) pick("*|&|[|]|(|)|,|=|@|;|{|}|~|$|\"") substr(s, i)
  return substr(s, i) substr(s, 1, i - 1)
}
BEGIN {
  srand(seed)
  for (j = 0; j < n; j++) {
    line = construct()
    if (rand() < 0.1) line = damage(line)
    print line
  }
}
