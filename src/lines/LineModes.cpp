/*
 * Storage for the four switches, each zero at load, so both silhouette repairs run by default.
 */
#include "lines/LineModes.h"

int cameraStaticMode = 0;
int meshZigZagMode = 0;
int triangleChunkMode = 0;
int lineStripMode = 0;
