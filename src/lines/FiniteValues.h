#pragma once
// What a line node computes with is finite: a field value that is not a finite number is replaced
// by the field's default, and a point that is not finite is kept out of every computation (passed
// through as it is, or dropped with its segments), so that no node writes a NaN it did not read.
#include <Inventor/SbVec3f.h>

#include <cmath>

class SoSFFloat;

// The field's value; its default when the value is not a finite number, with one message naming
// the caller (`where`, "Class::operation") and the field.
float finiteFieldValue(const char* where, const char* name, const SoSFFloat& field,
                       float defaultValue);

// All three coordinates of p are finite numbers.
inline bool isFinitePoint(const SbVec3f& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}
