#include "base/outline/StrokePieces.h"

#include "base/outline/LineSettings.h"
#include "base/outline/StrokePieceSink.h"
#include "base/outline/StrokeVertex.h"

#include <algorithm>
#include <cmath>

namespace {

const float tiny = 1e-6f;

// The states of the walk over the record list.
enum PieceState {
    OUTSIDE = 0, // between pieces
    DISC = 1,    // a polyline of one record
    SOLID_START = 2,
    SOLID_JOIN = 3,
    SOLID_END = 4,
    DOTS = 5,
};

float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

SbVec3f lerp(const SbVec3f& a, const SbVec3f& b, float t)
{
    return a + (b - a) * t;
}

// The record that holds the segment between records i and i + dir.
const StrokeVertex& segmentOf(const std::vector<StrokeVertex*>& list, int i, int dir)
{
    return *list[std::size_t(dir > 0 ? i : i - 1)];
}

// A step between dots: at least one pixel.
double atLeastOne(double step)
{
    return step >= 1.0 ? step : 1.0;
}

} // namespace

StrokePieces::StrokePieces(const LineSettings& settings, const SbVec2f& visibleHalfSize)
    : settings(settings), visible(visibleHalfSize), threshold(settings.tones.maxTone),
      minDistance(settings.tones.minDistance)
{
}

float StrokePieces::toneDistance(float density) const
{
    return settings.tones.distanceForTone(density);
}

void StrokePieces::cut(const std::vector<StrokeVertex*>& list, StrokePieceSink& sink) const
{
    const int size = int(list.size());
    const float T = threshold;
    int state = OUTSIDE;
    for (int j = 0; j < size - 1; ++j) {
        const StrokeVertex* r = list[std::size_t(j)];
        const StrokeVertex* n = list[std::size_t(j) + 1];

        // Classify the record.
        if (state == SOLID_START || state == SOLID_JOIN) {
            const bool falls = n && (state == SOLID_START ? T > n->density : n->density + tiny < T);
            state = !n || falls ? SOLID_END : SOLID_JOIN;
        } else if (!r) {
            state = OUTSIDE;
        } else if (!n) {
            state = r->density > tiny ? DISC : OUTSIDE;
        } else {
            state = T <= r->density + tiny && T <= n->density + tiny ? SOLID_START : DOTS;
        }

        // Segments without width draw nothing.
        const bool narrow = r && n && r->halfWidth < tiny && n->halfWidth < tiny;
        if ((state == SOLID_START || state == DOTS) && narrow)
            state = OUTSIDE;
        else if (state == SOLID_JOIN && narrow)
            state = SOLID_END;

        // Act.
        switch (state) {
        case DISC:
            if (r->halfWidth >= tiny)
                sink.disc(r->position, r->halfWidth);
            break;
        case SOLID_START:
            sink.startPiece(*r, *n);
            break;
        case SOLID_JOIN:
            sink.joinPiece(*list[std::size_t(j) - 1], *r, *n);
            break;
        case SOLID_END:
            sink.endPiece(*list[std::size_t(j) - 1], *r);
            if (!n || (r->halfWidth < tiny && n->halfWidth < tiny))
                break;
            state = DOTS; // the stroke goes on lighter: dots from here
            [[fallthrough]];
        case DOTS:
            j = dottedRun(list, j, sink);
            if (list[std::size_t(j) + 1]) {
                sink.startPiece(*list[std::size_t(j)], *list[std::size_t(j) + 1]);
                state = SOLID_START;
            }
            break;
        default:
            break;
        }
    }
}

int StrokePieces::dottedRun(const std::vector<StrokeVertex*>& list, int j,
                            StrokePieceSink& sink) const
{
    const float T = threshold;
    // Find the run's end: the polyline ends, or a solid section follows.
    int end = j;
    while (list[std::size_t(end) + 1] &&
           !(list[std::size_t(end)]->density >= T && list[std::size_t(end) + 1]->density >= T))
        ++end;

    // Cut it into pieces at records without density or width, and dot each piece from its
    // densest record both ways.
    int a = j;
    for (int i = j + 1; i <= end; ++i) {
        const StrokeVertex& ri = *list[std::size_t(i)];
        if (i != end && ri.density > tiny && ri.halfWidth > tiny)
            continue;
        const StrokeVertex& ra = *list[std::size_t(a)];
        const bool blank = i == a + 1 && ((ra.density <= tiny && ri.density <= tiny) ||
                                          (ra.halfWidth <= tiny && ri.halfWidth <= tiny));
        if (!blank) {
            int x = a;
            float densest = ra.halfWidth <= tiny ? -1.0f : ra.density;
            for (int k = a + 1; k <= i; ++k)
                if (list[std::size_t(k)]->density > densest + tiny) {
                    densest = list[std::size_t(k)]->density;
                    x = k;
                }
            if (x != a)
                placeDots(list, x, a, sink);
            if (x != i)
                placeDots(list, x, i, sink);
        }
        a = i;
    }
    return end;
}

bool StrokePieces::visiblePart(const StrokeVertex& a, const StrokeVertex& b, double& t0,
                               double& t1) const
{
    const double margin =
        double(std::max(std::fabs(a.halfWidth), std::fabs(b.halfWidth))) + 1.0;
    t0 = 0.0;
    t1 = 1.0;
    for (int axis = 0; axis < 2; ++axis) {
        const double lo = -double(visible[axis]) - margin, hi = double(visible[axis]) + margin;
        const double s = a.screen[axis], ds = double(b.screen[axis]) - s;
        if (std::fabs(ds) < 1e-12) {
            if (s < lo || s > hi)
                return false;
            continue;
        }
        double u0 = (lo - s) / ds, u1 = (hi - s) / ds;
        if (u0 > u1)
            std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
    }
    return t0 <= t1;
}

float StrokePieces::meanDensity(const std::vector<StrokeVertex*>& list, int i, int dir, int y,
                                double p, double s) const
{
    const StrokeVertex& u = *list[std::size_t(i)];
    const StrokeVertex& v = *list[std::size_t(i + dir)];
    const double l = segmentOf(list, i, dir).length;
    if (p + s <= l)
        return lerp(u.density, v.density, float((p + 0.5 * s) / l));
    // Length-weighted over the segments that the interval covers, up to the walk's end.
    double sum = 0.0, total = 0.0;
    const double here = std::max(l - p, 0.0);
    sum += here * double(lerp(u.density, v.density, float((p + 0.5 * here) / l)));
    total += here;
    double rest = s - here;
    for (int k = i + dir; rest > 0.0 && k != y; k += dir) {
        const StrokeVertex& a = *list[std::size_t(k)];
        const StrokeVertex& b = *list[std::size_t(k + dir)];
        const double lk = segmentOf(list, k, dir).length;
        const double part = std::min(rest, lk);
        sum += part * double(lerp(a.density, b.density, float(0.5 * part / lk)));
        total += part;
        rest -= part;
    }
    if (!(total > 0.0))
        return lerp(u.density, v.density, float(p / l));
    return float(sum / total);
}

void StrokePieces::placeDots(const std::vector<StrokeVertex*>& list, int x, int y,
                             StrokePieceSink& sink) const
{
    const float T = threshold;
    const float D0 = minDistance;
    const int dir = y > x ? 1 : -1;
    const StrokeVertex& X = *list[std::size_t(x)];
    const StrokeVertex& Y = *list[std::size_t(y)];
    const float marginX = D0 * X.halfWidth, marginY = D0 * Y.halfWidth;
    const bool rebalancing = settings.rebalance && X.density >= T && Y.density >= T;
    // Segments this long are dotted only on the screen.
    const double clipLength = 8.0 * double(std::max(visible[0], visible[1])) + 64.0;

    // The walk runs in double precision: a float position far along a huge segment would not
    // move by a step of a few pixels.
    std::vector<double> remembered; // arc lengths of the dots, when rebalancing
    double A = 0.0;                 // arc length walked so far
    double p = 0.0;                 // the next dot within the current segment
    for (int i = x; i != y; i += dir) {
        const StrokeVertex& u = *list[std::size_t(i)];
        const StrokeVertex& v = *list[std::size_t(i + dir)];
        const double l = segmentOf(list, i, dir).length;
        double from = std::max(p, 0.0), to = l;
        // Keep clear of a solid side.
        if (u.density >= T && v.density < T)
            from = std::max(from, double(D0 * u.halfWidth));
        if (u.density < T && v.density >= T)
            to = l - double(D0 * v.halfWidth);
        double t0 = 0.0, t1 = 1.0;
        if (l > clipLength && !visiblePart(u, v, t0, t1))
            from = l + 1.0; // nothing of it on the screen
        from = std::max(from, t0 * l);
        to = std::min(to, t1 * l);
        if (l > 0.0) {
            for (p = from; p <= to;) {
                const float t = float(p / l);
                const float r = lerp(u.halfWidth, v.halfWidth, t);
                if (rebalancing)
                    remembered.push_back(A + p);
                else if (r > tiny)
                    sink.disc(lerp(u.position, v.position, t), r);
                const double s = atLeastOne(toneDistance(lerp(u.density, v.density, t)) * r);
                const double step =
                    atLeastOne(toneDistance(meanDensity(list, i, dir, y, p, s)) * r);
                if (!std::isfinite(step) || !(p + step > p))
                    break;
                p += step;
            }
        }
        A += l;
        p -= l;
        if (!std::isfinite(p))
            break;
    }
    if (!rebalancing || remembered.empty())
        return;

    // Spread the dots so that they end exactly at both solid sections.
    const double available = A - double(marginX + marginY);
    if (remembered.size() == 1) {
        remembered[0] = marginX + 0.5 * available;
    } else {
        const double span = remembered.back() - marginX;
        if (span > 0.0)
            for (double& q : remembered)
                q = marginX + (q - marginX) * available / span;
    }
    // Draw each at its arc length.
    int i = x;
    double start = 0.0;
    for (double q : remembered) {
        if (q < start) { // spread over a negative length: the dots run backwards
            i = x;
            start = 0.0;
        }
        double l = segmentOf(list, i, dir).length;
        while (q > start + l && i + dir != y) {
            start += l;
            i += dir;
            l = segmentOf(list, i, dir).length;
        }
        const StrokeVertex& u = *list[std::size_t(i)];
        const StrokeVertex& v = *list[std::size_t(i + dir)];
        const float t = l > 0.0 ? float(std::clamp((q - start) / l, 0.0, 1.0)) : 0.0f;
        const float r = lerp(u.halfWidth, v.halfWidth, t);
        if (r > tiny)
            sink.disc(lerp(u.position, v.position, t), r);
    }
}
