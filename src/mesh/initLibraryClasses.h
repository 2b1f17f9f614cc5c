#pragma once
// Registers every library node, element, engine and action class with the Inventor type system.
// Each class registers only while its type is still the bad type, so calling this again is harmless.
//
// This is the one place that knows every library class, so its source includes every subsystem
// (mesh, lines, strokes, render, ...) even though it lives with the mesh nodes: a program or test
// calls it once after SoDB::init and can then read any library node from a scene file.  Keeping
// the list in one function also keeps the registration order fixed (elements before the nodes that
// enable them).
void initLibraryClasses();
