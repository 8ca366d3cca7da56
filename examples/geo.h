/* The C side of the bundled example package geometry.pkg. */
#ifndef GEO_H
#define GEO_H

#define GEO_MAX_POINTS 100
#define GEO_VERSION 3
#define GEO_MM_PER_INCH 25.4

enum geo_color { GEO_RED, GEO_GREEN, GEO_BLUE = 4 };
typedef enum { GEO_SQUARE, GEO_ROUND } geo_cap;

#endif
