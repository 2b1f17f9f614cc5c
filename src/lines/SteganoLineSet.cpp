#include "lines/SteganoLineSet.h"

#include "base/support/Warning.h"
#include "lines/SteganoBitWalk.h"

#include <cmath>

namespace {

const float pi = 3.14159265358979323846f;

// Spacings of the length code in steps: bit b is (b + 1) eighths, a boundary nine eighths, and a
// filler, where a spacing does not fit before the segment's end, a thirty-second.
const double lengthUnit = 0.125;
const double lengthBoundary = 1.125;
const double lengthFiller = 0.03125;

} // namespace

SteganoLineSet::SteganoLineSet(const std::vector<PagePolyline>& lines) : polylines(lines) {}

std::vector<PagePolyline> SteganoLineSet::resample() const
{
    std::vector<PagePolyline> result;
    const double last = 1.5 * double(step); // the longest last interval
    for (const PagePolyline& line : polylines) {
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            const PagePoint& q0 = line[k];
            const PagePoint& q1 = line[k + 1];
            const double length = pointDistance(q0, q1);
            if (length < minimumSegment)
                continue;
            PagePolyline points{q0};
            if (length - last >= 0.0) {
                // Points a step apart while the rest stays at least 1.5 steps long after the
                // raise; the last interval is then between 0.5 and 1.5 steps.
                double covered = 0.0;
                do {
                    points.push_back(pointToward(points.back(), q1, step));
                    covered += step;
                } while (covered <= length - last);
            }
            points.push_back(q1);
            result.push_back(std::move(points));
        }
    }
    return result;
}

std::vector<PagePolyline> SteganoLineSet::encodeRatio(const char* code, float codeStep)
{
    step = codeStep;
    SteganoBitWalk walk(code);
    std::vector<PagePolyline> result;
    for (const PagePolyline& s : resample()) {
        // Each sub-segment's end point, then its extra point when its slot carries a bit.  A
        // boundary leaves the sub-segment without one.  The first sub-segment of every polyline
        // takes a slot of its own, so a boundary at a polyline's end is not read twice.
        PagePolyline p{s[0]};
        for (std::size_t j = 1; j < s.size(); ++j) {
            p.push_back(s[j]);
            const int bit = walk.slot();
            if (bit == SteganoBitWalk::boundary)
                continue;
            PagePoint extra;
            if (encodedPoint(bit, s[j - 1], s[j], extra))
                p.push_back(extra);
            else
                warn(nullptr, "!!! Problem finding an encoded point !!!");
        }
        result.push_back(std::move(p));
    }
    return result;
}

std::vector<PagePolyline> SteganoLineSet::encodeAngle(const char* code, float codeStep,
                                                      float angle, float hairLength)
{
    step = codeStep;
    SteganoBitWalk walk(code);
    std::vector<PagePolyline> result;
    for (const PagePolyline& s : resample()) {
        if (s.size() < 2)
            continue;
        // One hair per point, all turned from the direction of the first sub-segment.
        const PagePoint direction = pointNormalize(s[1] - s[0]);
        for (const PagePoint& point : s) {
            const int bit = walk.slot(); // a boundary (-1) turns the hair one degree further
            result.push_back({point, hairEnd(point, direction, angle, hairLength, bit)});
        }
    }
    return result;
}

std::vector<PagePolyline> SteganoLineSet::encodeLength(const char* code, float codeStep)
{
    step = codeStep;
    SteganoBitWalk walk(code);
    std::vector<PagePolyline> result;
    const double shortest = lengthUnit * step;
    for (const PagePolyline& line : polylines) {
        if (line.size() < 2)
            continue;
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            const PagePoint& q0 = line[k];
            const PagePoint& q1 = line[k + 1];
            const double length = pointDistance(q0, q1);
            if (length < minimumSegment)
                continue;
            // Points spaced by the slots while the shortest spacing still fits; a slot whose
            // spacing does not fit is kept for the next segment and the rest filled.  The
            // segment's end itself is not drawn: the next polyline starts there.
            PagePolyline t{q0};
            double covered = 0.0;
            while (length - shortest >= covered) {
                const int bit = walk.peek();
                double spacing = (bit == SteganoBitWalk::boundary ? lengthBoundary
                                                                 : (bit + 1) * lengthUnit) *
                                 step;
                if (length - spacing < covered)
                    spacing = lengthFiller * step;
                else
                    walk.take();
                t.push_back(pointToward(t.back(), q1, spacing));
                covered += spacing;
            }
            result.push_back(std::move(t));
        }
    }
    return result;
}

void SteganoLineSet::encodeColor(const char* code, std::vector<PagePolyline>& outPolylines,
                                 std::vector<int32_t>& outValues, float codeStep)
{
    step = codeStep;
    SteganoBitWalk walk(code);
    outPolylines.clear();
    outValues.clear();
    for (const PagePolyline& s : resample())
        for (std::size_t k = 0; k + 1 < s.size(); ++k) {
            outPolylines.push_back({s[k], s[k + 1]});
            outValues.push_back(walk.slot());
        }
}

bool SteganoLineSet::encodedPoint(int bit, const PagePoint& a, const PagePoint& b,
                                  PagePoint& point)
{
    if (bit < 0 || bit > 7)
        return false;
    point = a + (b - a) * (float(bit) / 7.0f);
    return true;
}

PagePoint SteganoLineSet::hairEnd(const PagePoint& p, const PagePoint& d, float angle,
                                  float length, int bit)
{
    const float theta = (angle - float(bit)) * pi / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    const PagePoint turned{d.x * c - d.y * s, d.x * s + d.y * c, d.z};
    return p + pointNormalize(turned) * length;
}
