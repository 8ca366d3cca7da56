/* An object with one member and one method, for the member-access benchmark. */
struct Counter
{
  double x;
  Counter () : x(0) {}
  double m (double v) { return x + v; }
};
