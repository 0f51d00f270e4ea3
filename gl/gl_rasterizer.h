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

#include "gl/gl_context.h"

// Sizes r's tables to the buffers fb (none while fb has no buffers); 0, or -1 when a table
// cannot be allocated (drawing then does nothing until the next successful set-up).
int gl_rasterizer_setup(raster_state_t& r, const framebuffer_t& fb);
// Draws into the buffers of context c with its modes.
void gl_draw_polygon(GlContext& c, const vertex_t* v, int n);
void gl_draw_point(GlContext& c, const vertex_t* v);
void gl_draw_line(GlContext& c, const vertex_t* v);
void gl_draw_rect(GlContext& c);
