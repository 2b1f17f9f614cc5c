#pragma once
// One point of the line output's collected polylines: page x and y in inches from the lower-left
// corner of the page, and z (always 0).
#include <vector>

struct PagePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

typedef std::vector<PagePoint> PagePolyline;
