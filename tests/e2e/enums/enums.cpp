/*
 * Enumerators are stepped by comparison: next_color turns Red into Green and anything else into
 * Blue. Lamp's grow and flip store the new value before returning it.
 */
#include "enums.h"

Color next_color(Color c) { return c == Color::Red ? Color::Green : Color::Blue; }
int color_value(Color c) { return static_cast<int>(c); }
Mode toggle(Mode m) { return m == Mode::Off ? Mode::On : Mode::Off; }
enum shade darker(enum shade) { return DARK; }

Lamp::Lamp() : state(State::Dark), size(SMALL), color(Color::Red) {}
Lamp::Size Lamp::grow(Size s) {
  size = s == SMALL ? LARGE : s;
  return size;
}
Lamp::State Lamp::flip() {
  state = state == State::Dark ? State::Lit : State::Dark;
  return state;
}

Color current = Color::Blue;
