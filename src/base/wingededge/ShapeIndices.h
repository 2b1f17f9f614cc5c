#pragma once
// Scalar shape measures of a surface point from its principal curvatures k1 >= k2 (with the
// sign convention of principalCurvatures: bending away from the normal is negative).
//
//   shapeIndex                (2/pi) atan((k1 + k2) / (k2 - k1)); 1 on a cap bending away from
//                             the normal, -1 on a cup, 0.5 on a cylinder, 0 on a saddle or a plane
//   modifiedShapeIndex        2x / (1 + x^2) with x = (k1 + k2) / (k2 - k1)
//   scaledModifiedShapeIndex  -2 (k1 + k2) / (1 + x^2)
//   foldIndex                 -(k1 + k2) exp(1 - |x|)
//
// Each has a threshold below which it gives 0 (or, for the shape index at an umbilic, +-1).
double shapeIndex(double k1, double k2);
double modifiedShapeIndex(double k1, double k2);
double scaledModifiedShapeIndex(double k1, double k2);
double foldIndex(double k1, double k2);
