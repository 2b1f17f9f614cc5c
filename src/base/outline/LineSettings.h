#pragma once
// The drawing settings of the stroke shape and the stroke outputs: line width (pixels per unit of
// line thickness), merge tolerance, maximum width, whether dots between two solid sections are
// spread to meet both, and the tone table that spaces the dots.  Owned by the line settings node,
// which overwrites everything but the table's construction on each traversal.
#include "base/outline/ToneDistanceTable.h"

class LineSettings {
public:
    LineSettings();

    ToneDistanceTable tones{40, 0.0f, 100.0f};
    float lineWidth = 20.0f;
    float tolerance = 0.0f; // set by the node before any reader sees the record
    float maxWidth = 30.0f;
    bool rebalance = true;
};
