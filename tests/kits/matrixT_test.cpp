/*
 * Tests for matrixT<double>: construction that zero-fills, element access that checks indices and
 * throws math::matrix_error, dropping trailing rows, transposes and products, determinants with
 * row pivoting, inverses, copying, moving and assignment, linear solves that also report a
 * determinant, and transposeTimes. The helpers in the anonymous namespace build matrices from
 * row-major lists and compare them element by element. Sizes are picked on both sides of the
 * inline storage, so small and large matrices both go through each operation.
 */
#include "kits/matrixT.h"

#include <gtest/gtest.h>

namespace {

// Fills row by row, so {1, 2, 3, 4, 5, 6} as 2 x 3 gives the rows (1 2 3) and (4 5 6); the
// iterator is not checked, so the list must hold at least rows * cols values.
matrixT<double> fromRows(std::size_t rows, std::size_t cols, std::initializer_list<double> values)
{
    matrixT<double> m(rows, cols);
    auto it = values.begin();
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            m(r, c) = *it++;
    return m;
}

// A tolerance of 0.0 demands exact equality; an ASSERT on the shapes returns from this helper
// only, so the calling test keeps running.
void expectNear(const matrixT<double>& a, const matrixT<double>& b, double tol)
{
    ASSERT_EQ(a.rows(), b.rows());
    ASSERT_EQ(a.cols(), b.cols());
    for (std::size_t r = 0; r < a.rows(); ++r)
        for (std::size_t c = 0; c < a.cols(); ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tol) << "element " << r << ", " << c;
}

// Only the diagonal is written; the rest relies on the constructor's zero fill, which the first
// test checks.
matrixT<double> identity(std::size_t n)
{
    matrixT<double> m(n, n);
    for (std::size_t i = 0; i < n; ++i)
        m(i, i) = 1.0;
    return m;
}

} // namespace

TEST(MatrixT, StartsZeroFilledAndChecksIndices)
{
    for (std::size_t n : {3u, 12u}) { // inside and beyond the inline storage
        matrixT<double> m(n, n + 1);
        EXPECT_EQ(m.rows(), n);
        EXPECT_EQ(m.cols(), n + 1);
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c <= n; ++c)
                EXPECT_EQ(m(r, c), 0.0);
        // Row n and column n + 1 are each one past the last valid index.
        EXPECT_THROW(m(n, 0), math::matrix_error);
        EXPECT_THROW(m(0, n + 1), math::matrix_error);
    }
}

TEST(MatrixT, ShrinkKeepsTheFirstRows)
{
    matrixT<double> m = fromRows(3, 2, {1, 2, 3, 4, 5, 6});
    m.shrinkRows(2);
    expectNear(m, fromRows(2, 2, {1, 2, 3, 4}), 0.0);
    EXPECT_THROW(m(2, 0), math::matrix_error);
    // Shrinking only goes down: asking for 3 rows when 2 remain throws.
    EXPECT_THROW(m.shrinkRows(3), math::matrix_error);
}

TEST(MatrixT, TransposeAndProduct)
{
    const matrixT<double> a = fromRows(2, 3, {1, 2, 3, 4, 5, 6});
    expectNear(a.transpose(), fromRows(3, 2, {1, 4, 2, 5, 3, 6}), 0.0);
    // Each entry is a dot product of rows of a: 1+4+9 = 14, 4+10+18 = 32, 16+25+36 = 77.
    expectNear(a * a.transpose(), fromRows(2, 2, {14, 32, 32, 77}), 0.0);
    // A 2 x 3 times a 2 x 3 has inner sizes 3 and 2, so the product throws.
    EXPECT_THROW(a * a, math::matrix_error);
}

TEST(MatrixT, DeterminantWithPivoting)
{
    // Needs a row swap (zero in the first pivot position), which flips the sign.
    EXPECT_DOUBLE_EQ(fromRows(2, 2, {0, 1, 1, 0}).determinant(), -1.0);
    // Expanding along the first row: 2 * (3*2 - 2*1) + 1 * (1*1 - 3*1) = 8 - 2 = 6.
    EXPECT_NEAR(fromRows(3, 3, {2, 0, 1, 1, 3, 2, 1, 1, 2}).determinant(), 6.0, 1e-12);
    // Singular matrices give exactly zero.
    EXPECT_EQ(fromRows(3, 3, {1, 2, 3, 2, 4, 6, 0, 1, 1}).determinant(), 0.0);
    // The all-zero matrix is singular too; a non-square matrix has no determinant and throws.
    EXPECT_EQ(matrixT<double>(4, 4).determinant(), 0.0);
    EXPECT_THROW(matrixT<double>(2, 3).determinant(), math::matrix_error);
}

TEST(MatrixT, InverseTimesMatrixIsIdentity)
{
    // The zero at (0, 0) forces a row swap; the determinant is -8 - 3 = -11, so the inverse
    // exists.
    const matrixT<double> a = fromRows(3, 3, {0, 2, 1, 1, 1, 0, 3, 0, 4});
    expectNear(a.inverse() * a, identity(3), 1e-12);
    expectNear(a * a.inverse(), identity(3), 1e-12);

    matrixT<double> big(9, 9); // beyond the inline storage
    for (std::size_t r = 0; r < 9; ++r)
        for (std::size_t c = 0; c < 9; ++c)
            big(r, c) = 1.0 / (1.0 + r + c) + (r == c ? 1.0 : 0.0);
    matrixT<double> copy = big;
    // Copy then move both go through the large storage; big itself stays intact to check the moved
    // result against.
    matrixT<double> moved = std::move(copy);
    expectNear(moved.inverse() * big, identity(9), 1e-12);

    // Unlike determinant, which returns 0, inverse throws for a singular matrix.
    EXPECT_THROW(fromRows(2, 2, {1, 2, 2, 4}).inverse(), math::matrix_error);
    EXPECT_THROW(matrixT<double>(2, 3).inverse(), math::matrix_error);
}

TEST(MatrixT, AssignmentCopiesValues)
{
    matrixT<double> a = fromRows(2, 2, {1, 2, 3, 4});
    matrixT<double> b(10, 10);
    // Assigning a 2 x 2 into a 10 x 10 takes the smaller shape, and the later write to a must not
    // show in b.
    b = a;
    a(0, 0) = 9;
    expectNear(b, fromRows(2, 2, {1, 2, 3, 4}), 0.0);
    // Assigning from a temporary brings back the larger shape with its zeros.
    b = matrixT<double>(10, 10);
    EXPECT_EQ(b.rows(), 10u);
    EXPECT_EQ(b(9, 9), 0.0);
}

TEST(MatrixT, SolveGivesTheDeterminantOfTheSameElimination)
{
    const matrixT<double> a = fromRows(3, 3, {0, 2, 1, 1, 1, 0, 3, 0, 4});
    const matrixT<double> b = fromRows(3, 2, {1, 0, 2, 1, 3, 5});
    // Starts at -1 so the test sees solve overwrite it.
    double det = -1;
    const matrixT<double> x = a.solve(b, det);
    EXPECT_NEAR(det, a.determinant(), 1e-12);
    expectNear(a * x, b, 1e-12);
    expectNear(x, a.inverse() * b, 1e-12);

    const matrixT<double> singular = fromRows(3, 3, {1, 2, 3, 2, 4, 6, 0, 1, 1});
    EXPECT_EQ(singular.determinant(), 0.0);
    // A singular system does not throw: it reports a determinant of 0 and returns an all-zero 3 x
    // 2 result.
    const matrixT<double> none = singular.solve(b, det);
    EXPECT_EQ(det, 0.0);
    expectNear(none, matrixT<double>(3, 2), 0.0);
    // b has 2 rows against a's 3; the second call fails on the non-square left-hand matrix.
    EXPECT_THROW(a.solve(matrixT<double>(2, 1), det), math::matrix_error);
    EXPECT_THROW(matrixT<double>(2, 3).solve(matrixT<double>(2, 1), det), math::matrix_error);
}

TEST(MatrixT, TransposeTimesEqualsTheProductWithTheTranspose)
{
    const matrixT<double> a = fromRows(3, 2, {1, 2, 3, 4, 5, 6});
    const matrixT<double> b = fromRows(3, 3, {1, 0, 2, 0, 1, 0, 2, 1, 1});
    // Tolerance 0: the result must match the explicit transpose product exactly, here a 2 x 3
    // result.
    expectNear(a.transposeTimes(b), a.transpose() * b, 0.0);
    expectNear(a.transposeTimes(a), a.transpose() * a, 0.0);
    // a has 3 rows and the argument 2, so the shapes do not line up.
    EXPECT_THROW(a.transposeTimes(matrixT<double>(2, 2)), math::matrix_error);
}
