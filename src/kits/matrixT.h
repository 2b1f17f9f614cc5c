/*
 * Stores rows x cols elements row after row, either in the inline array or in a heap block, and
 * data() picks the heap block whenever one is held. Constructors, copies and moves keep that
 * choice consistent by allocating only when the element count exceeds inlineCapacity. Moves leave
 * the source as a 0 x 0 matrix. Shape mismatches, out-of-range indices and inversion of a singular
 * matrix throw math::matrix_error. solve and determinant report a singular matrix through a zero
 * determinant instead of throwing. Products accumulate into zero-filled results.
 */
#pragma once
// Small dense matrix with value semantics: zero-filled construction, checked element access,
// shrinking the row count, transpose, product, inverse, determinant and linear solve.  Matrices of up to
// inlineCapacity elements keep their elements inside the object, so the many small systems of the
// curvature fits allocate nothing.
#include "kits/matrix_error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

template <class T>
class matrixT {
public:
    // An 8 x 8 matrix (64 elements) stays inline, while a 9 x 8 matrix (72 elements) goes to the
    // heap. The inline array is part of every object either way.
    static constexpr std::size_t inlineCapacity = 64;

    matrixT() = default;

    // rows x cols, every element zero.
    matrixT(std::size_t rows, std::size_t cols) : nRows(rows), nCols(cols)
    {
        const std::size_t n = rows * cols;
        if (n > inlineCapacity)
            heap.reset(new T[n]);
        // The zero fill is required because neither the inline array nor new T[n] initialises its
        // elements, and the products add into the result with +=.
        std::fill(data(), data() + n, T(0));
    }

    matrixT(const matrixT& other) : nRows(other.nRows), nCols(other.nCols)
    {
        const std::size_t n = size();
        if (n > inlineCapacity)
            heap.reset(new T[n]);
        std::copy(other.data(), other.data() + n, data());
    }

    // A heap block can change owner, but inline elements belong to the object and must be copied.
    // Resetting the source's sizes to zero makes its size() zero, so it stays consistent.
    matrixT(matrixT&& other) noexcept : nRows(other.nRows), nCols(other.nCols)
    {
        if (other.heap)
            heap = std::move(other.heap);
        else
            std::copy(other.local, other.local + size(), local);
        other.nRows = other.nCols = 0;
    }

    matrixT& operator=(const matrixT& other)
    {
        if (this != &other) {
            const std::size_t n = other.size();
            if (n > inlineCapacity) {
                // An existing block is reused when it holds at least as many elements as the
                // current size; otherwise a block of n elements is allocated.
                if (!heap || size() < n)
                    heap.reset(new T[n]);
            } else {
                // Dropping the heap block makes data() point at the inline array for small sizes.
                heap.reset();
            }
            nRows = other.nRows;
            nCols = other.nCols;
            std::copy(other.data(), other.data() + n, data());
        }
        return *this;
    }

    matrixT& operator=(matrixT&& other) noexcept
    {
        if (this != &other) {
            nRows = other.nRows;
            nCols = other.nCols;
            heap = std::move(other.heap);
            if (!heap)
                std::copy(other.local, other.local + size(), local); // only the elements in use
            other.nRows = other.nCols = 0;
        }
        return *this;
    }

    std::size_t rows() const { return nRows; }
    std::size_t cols() const { return nCols; }

    T& operator()(std::size_t r, std::size_t c)
    {
        check(r, c);
        // Row-major order: in a 3 x 4 matrix, element (2, 1) is at index 2 * 4 + 1 = 9.
        return data()[r * nCols + c];
    }
    const T& operator()(std::size_t r, std::size_t c) const
    {
        check(r, c);
        return data()[r * nCols + c];
    }

    // Keeps the first n rows.
    void shrinkRows(std::size_t n)
    {
        // The column count and any heap block are kept as they are.
        if (n > nRows)
            throw math::matrix_error("matrixT::shrinkRows: more rows than the matrix has");
        nRows = n; // rows are stored one after another, so the first n stay in place
    }

    matrixT transpose() const
    {
        matrixT t(nCols, nRows);
        const T* src = data();
        T* dst = t.data();
        for (std::size_t r = 0; r < nRows; ++r)
            for (std::size_t c = 0; c < nCols; ++c)
                dst[c * nRows + r] = src[r * nCols + c];
        return t;
    }

    matrixT operator*(const matrixT& b) const
    {
        if (nCols != b.nRows)
            throw math::matrix_error("matrixT::operator*: inconsistent sizes");
        matrixT p(nRows, b.nCols);
        const T* x = data();
        const T* y = b.data();
        T* z = p.data();
        // The r-k-c loop order reads each row of b contiguously and adds a[r][k] times that row
        // into row r of the product.
        for (std::size_t r = 0; r < nRows; ++r)
            for (std::size_t k = 0; k < nCols; ++k) {
                const T a = x[r * nCols + k];
                for (std::size_t c = 0; c < b.nCols; ++c)
                    z[r * b.nCols + c] += a * y[k * b.nCols + c];
            }
        return p;
    }

    // The product of this matrix's transpose with b, without forming the transpose.
    matrixT transposeTimes(const matrixT& b) const
    {
        if (nRows != b.nRows)
            throw math::matrix_error("matrixT::transposeTimes: inconsistent sizes");
        matrixT p(nCols, b.nCols);
        const T* x = data();
        const T* y = b.data();
        T* z = p.data();
        // This path is taken only when b is this same object; an equal copy takes the general
        // path. Only the upper triangle is computed, which saves about half the multiplications.
        if (&b == this) { // A^T A is symmetric: form the upper triangle and mirror it
            const std::size_t n = nCols;
            for (std::size_t k = 0; k < nRows; ++k) {
                const T* row = x + k * n;
                for (std::size_t r = 0; r < n; ++r) {
                    const T a = row[r];
                    for (std::size_t c = r; c < n; ++c)
                        z[r * n + c] += a * row[c];
                }
            }
            for (std::size_t r = 1; r < n; ++r)
                for (std::size_t c = 0; c < r; ++c)
                    z[r * n + c] = z[c * n + r];
            return p;
        }
        // For each shared row k, the outer product of row k of this matrix and row k of b is added
        // into the result.
        for (std::size_t k = 0; k < nRows; ++k)
            for (std::size_t r = 0; r < nCols; ++r) {
                const T a = x[k * nCols + r];
                for (std::size_t c = 0; c < b.nCols; ++c)
                    z[r * b.nCols + c] += a * y[k * b.nCols + c];
            }
        return p;
    }

    // X with (this) X = b, by one elimination with partial pivoting that also yields the
    // determinant: exactly 0 when the matrix is singular, and X is then left zero.
    matrixT solve(matrixT b, T& det) const&
    {
        // The copy is needed because elimination overwrites the matrix; the rvalue overload below
        // skips it.
        matrixT m(*this);
        return m.solveInPlace(std::move(b), det);
    }
    // The same on a temporary, which is eliminated in place.
    matrixT solve(matrixT b, T& det) && { return solveInPlace(std::move(b), det); }

    // Elimination with partial pivoting; exactly 0 when a pivot column holds only zeros.
    T determinant() const
    {
        if (nRows != nCols)
            throw math::matrix_error("matrixT::determinant: matrix is not square");
        matrixT m(*this);
        T* a = m.data();
        const std::size_t n = nRows;
        T det = T(1);
        for (std::size_t k = 0; k < n; ++k) {
            // The pivot is the largest-magnitude entry in column k at or below row k. If that
            // entry is exactly zero, the whole remaining column is zero, so the matrix is
            // singular. A nearly singular matrix instead yields a tiny nonzero determinant.
            const std::size_t p = pivotRow(a, n, k);
            if (a[p * n + k] == T(0))
                return T(0);
            // Each row swap flips the sign. For [[0, 2], [3, 4]], rows swap (det -1), then det *=
            // 3, and the last pivot 2 gives -6.
            if (p != k) {
                std::swap_ranges(a + p * n, a + p * n + n, a + k * n);
                det = -det;
            }
            const T pivot = a[k * n + k];
            det *= pivot;
            for (std::size_t r = k + 1; r < n; ++r) {
                const T f = a[r * n + k] / pivot;
                // Only columns after k are updated, because column k below the pivot is never read
                // again.
                for (std::size_t c = k + 1; c < n; ++c)
                    a[r * n + c] -= f * a[k * n + c];
            }
        }
        return det;
    }

    // Gauss-Jordan elimination with partial pivoting.
    matrixT inverse() const
    {
        if (nRows != nCols)
            throw math::matrix_error("matrixT::inverse: matrix is not square");
        const std::size_t n = nRows;
        matrixT m(*this);
        // Every row operation on m is repeated on inv, which starts as the identity. When m has
        // become the identity, inv holds the inverse.
        matrixT inv(n, n);
        T* a = m.data();
        T* b = inv.data();
        for (std::size_t i = 0; i < n; ++i)
            b[i * n + i] = T(1);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t p = pivotRow(a, n, k);
            if (a[p * n + k] == T(0))
                throw math::matrix_error("matrixT::inverse: matrix is singular");
            if (p != k) {
                std::swap_ranges(a + p * n, a + p * n + n, a + k * n);
                std::swap_ranges(b + p * n, b + p * n + n, b + k * n);
            }
            const T scale = T(1) / a[k * n + k];
            for (std::size_t c = 0; c < n; ++c) {
                a[k * n + c] *= scale;
                b[k * n + c] *= scale;
            }
            // Column k is cleared from every other row, above the pivot as well as below, so no
            // back substitution is needed.
            for (std::size_t r = 0; r < n; ++r) {
                if (r == k)
                    continue;
                const T f = a[r * n + k];
                if (f == T(0))
                    continue;
                for (std::size_t c = 0; c < n; ++c) {
                    a[r * n + c] -= f * a[k * n + c];
                    b[r * n + c] -= f * b[k * n + c];
                }
            }
        }
        return inv;
    }

private:
    // Solves (this) X = x, eliminating this matrix in place.
    matrixT solveInPlace(matrixT x, T& det)
    {
        if (nRows != nCols)
            throw math::matrix_error("matrixT::solve: matrix is not square");
        if (x.nRows != nRows)
            throw math::matrix_error("matrixT::solve: inconsistent sizes");
        const std::size_t n = nRows, nb = x.nCols;
        matrixT& m = *this;
        T* a = m.data();
        T* y = x.data();
        det = T(1);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t p = pivotRow(a, n, k);
            // For a singular matrix, det is 0 and the result is an n x nb zero matrix.
            if (a[p * n + k] == T(0)) {
                det = T(0);
                return matrixT(n, nb);
            }
            if (p != k) {
                std::swap_ranges(a + p * n, a + p * n + n, a + k * n);
                // The right-hand rows swap too, so each equation keeps its own right-hand side.
                std::swap_ranges(y + p * nb, y + p * nb + nb, y + k * nb);
                det = -det;
            }
            const T pivot = a[k * n + k];
            det *= pivot;
            for (std::size_t r = k + 1; r < n; ++r) {
                const T f = a[r * n + k] / pivot;
                if (f == T(0))
                    continue;
                for (std::size_t c = k + 1; c < n; ++c)
                    a[r * n + c] -= f * a[k * n + c];
                for (std::size_t c = 0; c < nb; ++c)
                    y[r * nb + c] -= f * y[k * nb + c];
            }
        }
        // Back substitution runs from the last row upward over the upper triangle. For [[2, 1],
        // [1, 3]] X = [3, 4]: elimination gives 2.5 x1 = 2.5, so x1 = 1 and x0 = (3 - 1) / 2 = 1,
        // with det 5.
        for (std::size_t k = n; k-- > 0;) { // back substitution
            const T pivot = a[k * n + k];
            for (std::size_t c = 0; c < nb; ++c) {
                T v = y[k * nb + c];
                for (std::size_t j = k + 1; j < n; ++j)
                    v -= a[k * n + j] * y[j * nb + c];
                y[k * nb + c] = v / pivot;
            }
        }
        return x;
    }

    std::size_t size() const { return nRows * nCols; }
    // A held heap block always takes precedence over the inline array.
    T* data() { return heap ? heap.get() : local; }
    const T* data() const { return heap ? heap.get() : local; }

    void check(std::size_t r, std::size_t c) const
    {
        if (r >= nRows || c >= nCols)
            throw math::matrix_error("matrixT: index out of range");
    }

    // Row at or below k with the largest magnitude in column k.
    static std::size_t pivotRow(const T* a, std::size_t n, std::size_t k)
    {
        std::size_t p = k;
        // The comparison is strict, so on a tie the earlier row is kept and no swap is made.
        for (std::size_t r = k + 1; r < n; ++r)
            if (std::abs(a[r * n + k]) > std::abs(a[p * n + k]))
                p = r;
        return p;
    }

    std::size_t nRows = 0;
    std::size_t nCols = 0;
    std::unique_ptr<T[]> heap;
    T local[inlineCapacity];
};
