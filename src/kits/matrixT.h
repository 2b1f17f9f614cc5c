#pragma once
// Small dense matrix with value semantics: zero-filled construction, checked element access,
// shrinking the row count, transpose, product, inverse and determinant.  Matrices of up to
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
    static constexpr std::size_t inlineCapacity = 64;

    matrixT() = default;

    // rows x cols, every element zero.
    matrixT(std::size_t rows, std::size_t cols) : nRows(rows), nCols(cols)
    {
        const std::size_t n = rows * cols;
        if (n > inlineCapacity)
            heap.reset(new T[n]);
        std::fill(data(), data() + n, T(0));
    }

    matrixT(const matrixT& other) : nRows(other.nRows), nCols(other.nCols)
    {
        const std::size_t n = size();
        if (n > inlineCapacity)
            heap.reset(new T[n]);
        std::copy(other.data(), other.data() + n, data());
    }

    matrixT(matrixT&& other) noexcept : nRows(other.nRows), nCols(other.nCols)
    {
        if (other.heap)
            heap = std::move(other.heap);
        else
            std::copy(other.local, other.local + size(), local);
        other.nRows = other.nCols = 0;
    }

    matrixT& operator=(matrixT other) noexcept
    {
        swap(other);
        return *this;
    }

    void swap(matrixT& other) noexcept
    {
        std::swap(nRows, other.nRows);
        std::swap(nCols, other.nCols);
        std::swap(heap, other.heap);
        std::swap(local, other.local);
    }

    std::size_t rows() const { return nRows; }
    std::size_t cols() const { return nCols; }

    T& operator()(std::size_t r, std::size_t c)
    {
        check(r, c);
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
        for (std::size_t r = 0; r < nRows; ++r)
            for (std::size_t k = 0; k < nCols; ++k) {
                const T a = x[r * nCols + k];
                for (std::size_t c = 0; c < b.nCols; ++c)
                    z[r * b.nCols + c] += a * y[k * b.nCols + c];
            }
        return p;
    }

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
            const std::size_t p = pivotRow(a, n, k);
            if (a[p * n + k] == T(0))
                return T(0);
            if (p != k) {
                std::swap_ranges(a + p * n, a + p * n + n, a + k * n);
                det = -det;
            }
            const T pivot = a[k * n + k];
            det *= pivot;
            for (std::size_t r = k + 1; r < n; ++r) {
                const T f = a[r * n + k] / pivot;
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
    std::size_t size() const { return nRows * nCols; }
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
