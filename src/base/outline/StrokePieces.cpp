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

// A step between dots: at least one pixel (also for a NaN product).
float atLeastOne(float step)
{
    return step >= 1.0f ? step : 1.0f;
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

bool StrokePieces::visiblePart(const StrokeVertex& a, const StrokeVertex& b, float& t0,
                               float& t1) const
{
    const float margin = std::max(std::fabs(a.halfWidth), std::fabs(b.halfWidth)) + 1.0f;
    const SbVec2f d = b.screen - a.screen;
    t0 = 0.0f;
    t1 = 1.0f;
    for (int axis = 0; axis < 2; ++axis) {
        const float lo = -visible[axis] - margin, hi = visible[axis] + margin;
        const float s = a.screen[axis], ds = d[axis];
        if (std::fabs(ds) < 1e-12f) {
            if (s < lo || s > hi)
                return false;
            continue;
        }
        float u0 = (lo - s) / ds, u1 = (hi - s) / ds;
        if (u0 > u1)
            std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
    }
    return t0 <= t1;
}

float StrokePieces::meanDensity(const std::vector<StrokeVertex*>& list, int i, int dir, int y,
                                float p, float s) const
{
    const StrokeVertex& u = *list[std::size_t(i)];
    const StrokeVertex& v = *list[std::size_t(i + dir)];
    const float l = segmentOf(list, i, dir).length;
    if (p + s <= l)
        return lerp(u.density, v.density, (p + 0.5f * s) / l);
    // Length-weighted over the segments that the interval covers, up to the walk's end.
    double sum = 0.0, total = 0.0;
    const float here = std::max(l - p, 0.0f);
    sum += double(here) * lerp(u.density, v.density, (p + 0.5f * here) / l);
    total += here;
    float rest = s - here;
    for (int k = i + dir; rest > 0.0f && k != y; k += dir) {
        const StrokeVertex& a = *list[std::size_t(k)];
        const StrokeVertex& b = *list[std::size_t(k + dir)];
        const float lk = segmentOf(list, k, dir).length;
        const float part = std::min(rest, lk);
        sum += double(part) * lerp(a.density, b.density, 0.5f * part / lk);
        total += part;
        rest -= part;
    }
    if (!(total > 0.0))
        return lerp(u.density, v.density, p / l);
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
    const float clipLength = 8.0f * std::max(visible[0], visible[1]) + 64.0f;

    std::vector<float> remembered; // arc lengths of the dots, when rebalancing
    double A = 0.0;                // arc length walked so far
    float p = 0.0f;                // the next dot within the current segment
    for (int i = x; i != y; i += dir) {
        const StrokeVertex& u = *list[std::size_t(i)];
        const StrokeVertex& v = *list[std::size_t(i + dir)];
        const float l = segmentOf(list, i, dir).length;
        float from = std::max(p, 0.0f), to = l;
        // Keep clear of a solid side.
        if (u.density >= T && v.density < T)
            from = std::max(from, D0 * u.halfWidth);
        if (u.density < T && v.density >= T)
            to = l - D0 * v.halfWidth;
        float t0 = 0.0f, t1 = 1.0f;
        if (l > clipLength && !visiblePart(u, v, t0, t1))
            from = l + 1.0f; // nothing of it on the screen
        from = std::max(from, t0 * l);
        to = std::min(to, t1 * l);
        if (l > 0.0f) {
            for (p = from; p <= to;) {
                const float t = p / l;
                const float r = lerp(u.halfWidth, v.halfWidth, t);
                if (rebalancing)
                    remembered.push_back(float(A) + p);
                else if (r > tiny)
                    sink.disc(lerp(u.position, v.position, t), r);
                const float s = atLeastOne(toneDistance(lerp(u.density, v.density, t)) * r);
                const float step = atLeastOne(toneDistance(meanDensity(list, i, dir, y, p, s)) * r);
                if (!std::isfinite(step))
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
    const float available = float(A) - (marginX + marginY);
    if (remembered.size() == 1) {
        remembered[0] = marginX + 0.5f * available;
    } else {
        const float span = remembered.back() - marginX;
        if (span > 0.0f)
            for (float& q : remembered)
                q = marginX + (q - marginX) * available / span;
    }
    // Draw each at its arc length.
    int i = x;
    double start = 0.0;
    for (float q : remembered) {
        if (q < start) { // spread over a negative length: the dots run backwards
            i = x;
            start = 0.0;
        }
        float l = segmentOf(list, i, dir).length;
        while (q > start + l && i + dir != y) {
            start += l;
            i += dir;
            l = segmentOf(list, i, dir).length;
        }
        const StrokeVertex& u = *list[std::size_t(i)];
        const StrokeVertex& v = *list[std::size_t(i + dir)];
        const float t = l > 0.0f ? std::clamp(float((q - start) / l), 0.0f, 1.0f) : 0.0f;
        const float r = lerp(u.halfWidth, v.halfWidth, t);
        if (r > tiny)
            sink.disc(lerp(u.position, v.position, t), r);
    }
}
