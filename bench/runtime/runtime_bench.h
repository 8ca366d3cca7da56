double add (double a, double b);
extern double value;
