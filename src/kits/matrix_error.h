#pragma once
// Error raised by the dense-matrix template on misuse: an index out of range, sizes that do not
// fit together, the determinant or inverse of a non-square matrix, or the inverse of a singular one.
#include <stdexcept>

namespace math {

class matrix_error : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace math
