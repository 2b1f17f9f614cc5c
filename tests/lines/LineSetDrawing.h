#pragma once
// A callback for the line tests' scenes: draws the current line set as GL lines in the tests'
// line green (see LinePixels.h) over everything, in render traversals only.
class SoAction;

void drawLineSetInGreen(void* userData, SoAction* action);
