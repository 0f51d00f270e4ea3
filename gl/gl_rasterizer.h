// gl_rasterizer.h — the convex-polygon and point rasterizer behind the vertex pipeline.
//
// Polygons are filled with a two-table edge walker (edge_walk.h): edges running up the screen
// feed the left table, the others the right one, so counter-clockwise polygons (y downwards)
// draw nothing. Interpolation is affine; the bottom row of a polygon is never filled. Each row
// is then filled as a span (spans.h). Per pixel: depth test, flat / smooth colour or
// per-pixel lighting, texture modulation or texture-supplied normals, blending, colour and
// depth writes. Lines and rectangles draw nothing. Nothing is drawn while the context has no
// buffers.
#pragma once

#include "gl/gl_state.h"

// Keeps fb and sizes the edge tables to its height; 0, or -1 when a table cannot be
// allocated (drawing then does nothing until the next successful set-up).
int gl_rasterizer_setup(framebuffer_t* fb);
void gl_draw_polygon(vertex_t* v, int n);
// Switches the exact shortcuts of polygon drawing (skipping polygons that draw nothing, flat
// fill for one-coloured smooth polygons, eight-pixel AVX2 spans, the vertex cache) on or off; for tests comparing them with the plain
// path. Builds with ZOLM_PLAIN_PATHS have none.
void gl_rasterizer_set_shortcuts(bool on);
void gl_draw_point(vertex_t* v);
void gl_draw_line(vertex_t* v);
void gl_draw_rect();
