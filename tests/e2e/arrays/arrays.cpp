/*
 * Arrays at global, static member and instance level; the reader functions take zero-based indexes
 * that the caller must keep in range.
 */
#include "arrays.h"

double Grid::scale[3] = {0.5, 1.5, 2.5};
const int Grid::sizes[2] = {4, 8};
Cell Grid::cells[2] = {{10}, {20}};

Grid::Grid() {
  row[0] = 1;
  row[1] = 2;
}

double grid[4] = {1, 2, 3, 4};
const int ids[3] = {7, 8, 9};
Cell slots[2] = {{100}, {200}};

double grid_at(int i) { return grid[i]; }
int slot_at(int i) { return slots[i].v; }
double scale_at(int i) { return Grid::scale[i]; }
int cell_at(int i) { return Grid::cells[i].v; }
