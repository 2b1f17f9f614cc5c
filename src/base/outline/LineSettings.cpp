/*
 * Every member takes the initialiser given at its declaration.
 */
#include "base/outline/LineSettings.h"

LineSettings::LineSettings() = default;
