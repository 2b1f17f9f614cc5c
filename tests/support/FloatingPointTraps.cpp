#include "FloatingPointTraps.h"

#include <cfenv>
#include <fenv.h>

namespace {

const int trapped = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

} // namespace

void trapFloatingPointFaults()
{
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(trapped);
}

FloatingPointTrapsMasked::FloatingPointTrapsMasked() : saved(fegetexcept())
{
    fedisableexcept(FE_ALL_EXCEPT);
}

FloatingPointTrapsMasked::~FloatingPointTrapsMasked()
{
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(saved);
}
