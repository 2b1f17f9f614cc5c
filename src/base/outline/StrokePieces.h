#pragma once
// Cuts a record list into what is drawn: solid pieces where consecutive records reach the solid
// threshold (the tone from which dots touch at the smallest distance), single discs for
// one-record polylines, and rows of dots elsewhere, spaced by the tone table in multiples of
// the dot radius and following the density and width along the stroke.
//
// Dots start at the densest record of each stretch and run both ways; they keep clear of solid
// sections by the smallest distance times the radius there, and with rebalancing the dots
// between two solid sections are spread to end exactly at both.  Segments far longer than the
// screen place dots only where they can be seen.
#include <Inventor/SbVec2f.h>

#include <vector>

class LineSettings;
class StrokePieceSink;
struct StrokeVertex;

class StrokePieces {
public:
    // visibleHalfSize: half the viewport in pixels (the screen runs from -half to +half).
    StrokePieces(const LineSettings& settings, const SbVec2f& visibleHalfSize);

    // Hands every piece of the list to the sink.
    void cut(const std::vector<StrokeVertex*>& list, StrokePieceSink& sink) const;

    // The dotted run that starts at record j: places its dots and returns the record where it
    // ends (the polyline's last record, or the first record of a solid section).
    int dottedRun(const std::vector<StrokeVertex*>& list, int j, StrokePieceSink& sink) const;

    // Dots from record x towards record y (either direction) along the records between.
    void placeDots(const std::vector<StrokeVertex*>& list, int x, int y,
                   StrokePieceSink& sink) const;

private:
    float toneDistance(float density) const;
    // Mean density over [p, p + s] of the walk from segment i in direction dir, up to record y.
    float meanDensity(const std::vector<StrokeVertex*>& list, int i, int dir, int y, double p,
                      double s) const;
    // The part [t0, t1] of the segment from a to b whose dots may be seen.
    bool visiblePart(const StrokeVertex& a, const StrokeVertex& b, double& t0, double& t1) const;

    const LineSettings& settings;
    SbVec2f visible;
    float threshold; // the solid threshold: the tone table's largest tone
    float minDistance;
};
