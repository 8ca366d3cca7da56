#ifndef ENUMS_H
#define ENUMS_H

/* Scoped enumerations at the top level, in a class and with an underlying
   type, and a plain enumeration used as a result type. */
enum class Color { Red, Green = 4, Blue };
enum struct Mode : unsigned char { Off, On = 200 };
enum shade { LIGHT, DARK };

Color next_color(Color c);
int color_value(Color c);
Mode toggle(Mode m);
enum shade darker(enum shade s);

class Lamp {
 public:
  enum class State { Dark = 1, Lit = 2 };
  enum Size { SMALL, LARGE };
  State state;
  Size size;
  Size grow(Size s);
  Color color;
  Lamp();
  State flip();
};

extern Color current;
#endif
