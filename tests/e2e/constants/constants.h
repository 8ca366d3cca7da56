/* Integer and floating constants; BLUE follows GREEN and is 6. */
#define MAX_SIZE 100
#define MIN_SIZE (-3)
enum Color { RED, GREEN = 5, BLUE };
#define ORIGIN 0.5
enum { NORTH, SOUTH = 10 };
#define DEPTH 7
#define EXTRA 42
