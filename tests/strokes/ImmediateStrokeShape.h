#pragma once
// Test-only oracle for the stroke shape's picture: a callback node that draws the current line set
// the way the shape drew it before it kept vertex arrays, one glBegin/glEnd pair per strip, disc
// and solid piece, with the shape's GL state.  Line strips are drawn vertex by vertex from the
// line set; outlines from the shape's tessellation of the stroke pieces, primitive by primitive.
// The shape given supplies the settings (glLines, mode, resolution, lineSmoothing, lineColor) and
// must outlive the node; it is not drawn.
class SoCallback;
class SoLineShapeVz;

SoCallback* newImmediateStrokeShape(const SoLineShapeVz* settings);
