#ifndef ARRAYS_H
#define ARRAYS_H

/* Arrays of a module, static member arrays and member arrays, with
   functions that read the C elements back. */
struct Cell {
  int v;
};

class Grid {
 public:
  static double scale[3];
  static const int sizes[2];
  static Cell cells[2];
  int row[2];
  Grid();
};

class SubGrid : public Grid {};

extern double grid[4];
extern const int ids[3];
extern Cell slots[2];

double grid_at(int i);
int slot_at(int i);
double scale_at(int i);
int cell_at(int i);
#endif
