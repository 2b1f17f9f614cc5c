#pragma once
// The line pipeline's switches that are not node fields.  All are 0 at load; only the
// application's slots write them.
//
// cameraStaticMode   non-zero: silhouette extraction keeps its stored eye point (and second
//                    sight point) instead of following the camera.
// meshZigZagMode     0: the silhouette zig-zag repair runs; otherwise it is skipped.
// triangleChunkMode  0: the silhouette triangle-chunk repair runs; otherwise it is skipped.
// lineStripMode      non-zero: the plain line shape draws its ribbons as line strips.
extern int cameraStaticMode;
extern int meshZigZagMode;
extern int triangleChunkMode;
extern int lineStripMode;
