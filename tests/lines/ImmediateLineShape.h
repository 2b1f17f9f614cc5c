#pragma once
// Test-only oracle for the plain line shape's picture: a callback node that draws the current line
// set the way the shape drew it before it kept vertex arrays, one glBegin/glEnd pair per polyline
// with the material, normal and texture coordinate sent per vertex and the same console lines.
// The shape given supplies useSoLineParameterization and must outlive the node; it is not drawn.
// (The shape base's refusals, such as an invisible draw style, are not repeated here.)
class SoCallback;
class SoLineShape;

SoCallback* newImmediateLineShape(const SoLineShape* settings);
