/*
 * Reads a float field, returning the given default with one warning when the stored value is NaN
 * or infinite.
 */
#include "lines/FiniteValues.h"

#include "base/support/Warning.h"

#include <Inventor/fields/SoSFFloat.h>

float finiteFieldValue(const char* where, const char* name, const SoSFFloat& field,
                       float defaultValue)
{
    const float value = field.getValue();
    if (std::isfinite(value))
        return value;
    // Values are widened to double to match the variadic %g conversions.
    warn(where, "%s %g is not a finite number: the default %g is used", name, double(value),
         double(defaultValue));
    return defaultValue;
}
