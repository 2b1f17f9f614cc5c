#pragma once
// An in-memory PDF document behind the cpdf_* calls (kits/cpdflib.h): pages of vector paths with
// line style, stroke and fill colours and a transformation, the information entries, optional
// deflate compression of the page streams, and the finished file.
//
// Path construction goes to the page stream as it is made, and state operators (style, colour)
// given in the middle of a path are placed in front of it, so the stream never interleaves the two
// even when a caller changes a style in the middle of a path.  A transformation concatenated while a
// path is under construction is applied to the points that follow by the kit itself and written
// to the stream after the paint (that paint's line width is still measured in the space the path
// began in).  Numbers are written in the C numeric format, whatever the process locale: styles
// with at most three decimals, path coordinates with as many as make their step on the page finer
// than 0.01 points (three at one point per unit, two at the snapshot's 0.74 points per pixel).
//
// Page streams are kept in blocks (and deflated block by block as they grow when compression is
// on), so a large picture is written without copying or holding its uncompressed text twice.
#include <memory>
#include <string>
#include <vector>

class CPDFdoc {
public:
    // Row-vector affine matrix [a b 0; c d 0; e f 1], as PDF's matrix operator takes it.
    struct Matrix {
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
        // This matrix applied first, then m.
        Matrix then(const Matrix& m) const;
        void apply(double x, double y, double& ox, double& oy) const;
    };

    enum InfoEntry { CREATOR, TITLE, SUBJECT, KEYWORDS, INFO_ENTRIES };

    CPDFdoc();
    ~CPDFdoc();
    CPDFdoc(const CPDFdoc&) = delete;
    CPDFdoc& operator=(const CPDFdoc&) = delete;

    // Takes effect for the pages started after the call.
    void setCompression(bool on) { compression = on; }
    // False (and a default box) when a box text or the rotation is unusable.
    bool startPage(int rotation, const char* mediaBox, const char* cropBox);
    void setInfo(InfoEntry entry, const char* text);

    void setLineJoin(int join);
    void setLineCap(int cap);
    void setLineWidth(double width);
    void setStrokeRgb(double red, double green, double blue);
    void setFillGray(double gray);
    void concat(const Matrix& m);

    // Path calls in user space.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void arc(double cx, double cy, double radius, double startDeg, double endDeg, bool moveFirst);
    void circle(double cx, double cy, double radius);
    void closePath();
    void stroke();
    void fill();

    void finalize();
    // False when the file could not be created, written or closed.
    bool save(const char* fileName);

private:
    struct Page;

    bool drawing() const { return !done && !pages.empty(); }
    // The current page's stream text; flushStream moves it into the stream's blocks.
    std::string& content();
    void flushStream(bool finish);
    // Appends a path point under the pending transformation.
    void pathPoint(double x, double y);
    // Marks the start of a path's text in the stream.
    void beginPathText();
    // Writes a state operator outside any path.
    void stateOperator(const std::string& text);
    void pathCurve(double x1, double y1, double x2, double y2, double x3, double y3);
    void paint(const char* op);
    void endPath();
    // The current transformation changed: sets it and the path coordinates' decimals.
    void setTransformation(const Matrix& m);

    bool compression = false;
    bool done = false;
    std::vector<std::unique_ptr<Page>> pages;
    std::string info[INFO_ENTRIES];
    bool infoSet[INFO_ENTRIES] = {};

    // The path under construction is written to the page stream as it grows, from pathStart on;
    // state operators given meanwhile go in front of it, and a path left unpainted is cut off.
    std::size_t pathStart = 0;
    bool inPath = false;
    bool currentPoint = false;
    // Transformation concatenated since the path began, applied to its later points.
    Matrix pending;
    bool havePending = false;
    // The transformation that the page stream has in force, the decimals of path coordinates
    // under it, and the chord tolerance of arcs (half their last decimal).
    Matrix ctm;
    int pathDecimals = 3;
    double chordTolerance = 0.0005;

    // The finished file in pieces, written one after the other.
    std::vector<std::string> file;
};
