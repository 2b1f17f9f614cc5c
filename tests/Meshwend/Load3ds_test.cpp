// The 3DS reader on hand-made files: what the console shows, the exit code and the written strips.
#include "Fixture3ds.h"
#include "HeModel.h"
#include "Load3ds.h"
#include "MeshwendError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fixture3ds;

namespace {

// Errors are compared whole and have no trailing newline, while warnings end in one. A case's
// console is these texts joined in the order they are printed.
const std::string damaged = "Meshwend(653): Load3ds::error in 3ds file";
const std::string notA3ds = "Meshwend(652): Load3ds::not a 3ds file";
const std::string manifold =
    "Meshwend(540): HeModel::insertEdge: not a 2-manifold or inconsistent face orientation";
const std::string degenerate = "HeModel::add: ignored degenerated triangle\n";
const std::string empty = "empty model. no output written\n";

// With points(3) this is one triangle that is not degenerate, since the circle's points are never
// collinear.
const std::vector<Face> oneTriangle{{0, 1, 2}};

// One object named "o" holding a mesh with the given content, which may be broken on purpose.
Bytes objectWith(const Bytes& meshContent)
{
    return mainChunk(editorData(namedObject("o", triangleMesh(meshContent))));
}

struct Case {
    const char* name;
    Bytes input;
    std::string console;
    int exitCode;
    // expectRun also checks that a file was written exactly when this list is not empty.
    std::vector<int> coordIndex; // empty: no file is written
};

void expectRun(const Case& c)
{
    // Adds the case name to every failure in this run.
    SCOPED_TRACE(c.name);
    // Each case gets its own fresh folder, so no case reads another one's output.
    const Conversion run = convert(c.input);
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.written, !c.coordIndex.empty());
    // A run that wrote nothing has an empty file text, which gives an empty list and matches the
    // expected empty one.
    EXPECT_EQ(coordIndex(run.file), c.coordIndex);
}

} // namespace

// Good files in many layouts: each one must convert silently with exit code 0 and the expected
// strip, or print just the expected warnings.
TEST(Load3ds, ReadsObjectsAndSkipsWhatItDoesNotKnow)
{
    // An unknown id with 8 bytes of content, placed at every level so that the reader must skip it
    // by its length.
    const Bytes unknown = chunk(0x1234, "abcdefgh");
    // Traced strips: triangle {0,1,2} is written as 2,0,1, which rotates back to {0,1,2}. A second
    // object's ids start after the first one's 3 vertices, so its face {1,2,3} becomes 4,5,6,
    // written 6,4,5. With degenerate faces dropped, {0,1,2} and {1,3,2} become strip 3,2,1,0:
    // {3,2,1} rotates to {1,3,2}, and the odd {2,1,0} is swapped to {1,2,0}, which rotates to
    // {0,1,2}.
    const Case cases[] = {
        {"one triangle", model(points(3), oneTriangle), "", 0, {2, 0, 1, -1}},
        {"unknown chunks at every level",
         mainChunk(unknown + editorData(unknown + chunk(0xAFFF, "") +
                                        namedObject("o", unknown + triangleMesh(unknown + pointList(points(3)) +
                                                                                unknown + faceList(oneTriangle, chunk(0x4130, "mat\0\1\0\0\0"))) +
                                                             unknown) +
                                        unknown) +
                   chunk(0xB000, unknown)),
         "", 0, {2, 0, 1, -1}},
        {"trailing bytes after the main chunk", model(points(3), oneTriangle) + "trailing garbage" + header(0x4D4D, 3),
         "", 0, {2, 0, 1, -1}},
        {"points and faces directly in the object",
         mainChunk(editorData(namedObject("o", pointList(points(3)) + faceList(oneTriangle)))), "", 0, {2, 0, 1, -1}},
        {"objects directly in the main chunk",
         mainChunk(namedObject("o", triangleMesh(pointList(points(3)) + faceList(oneTriangle)))), "", 0, {2, 0, 1, -1}},
        {"nested triangle mesh takes its own bases",
         objectWith(pointList(points(3)) + faceList(oneTriangle) +
                    triangleMesh(pointList(points(3)) + faceList(oneTriangle))),
         "", 0, {2, 0, 1, -1, 5, 3, 4, -1}},
        {"two objects: face indices restart at each object's first vertex",
         mainChunk(editorData(namedObject("a", triangleMesh(pointList(points(3)) + faceList(oneTriangle))) +
                              namedObject("b", triangleMesh(pointList(points(4)) + faceList({{1, 2, 3}}))))),
         "", 0, {2, 0, 1, -1, 6, 4, 5, -1}},
        {"version 3 is accepted",
         mainChunk(chunk(0x0002, u32(3)) + editorData(chunk(0x3D3E, u32(3)) +
                                                       namedObject("o", triangleMesh(pointList(points(3)) + faceList(oneTriangle))))),
         "", 0, {2, 0, 1, -1}},
        {"file version 4", mainChunk(chunk(0x0002, u32(4)) + editorData(Bytes())),
         "Meshwend(762): Load3ds::version > 3", 1, {}},
        {"mesh version 4 after an object",
         mainChunk(editorData(namedObject("o", triangleMesh(pointList(points(3)) + faceList(oneTriangle))) +
                              chunk(0x3D3E, u16(4)))),
         "Meshwend(762): Load3ds::version > 3", 1, {}},
        {"no faces", objectWith(pointList(points(5))), empty, 0, {}},
        {"empty main chunk", mainChunk(""), empty, 0, {}},
        {"only degenerate faces", model(points(3), {{0, 0, 1}, {2, 1, 2}}), degenerate + degenerate + empty, 0, {}},
        {"degenerate faces take no id",
         model(points(4), {{0, 0, 1}, {0, 1, 2}, {1, 1, 1}, {1, 3, 2}}), degenerate + degenerate, 0,
         {3, 2, 1, 0, -1}},
        {"the object's name runs to the end of its chunk",
         mainChunk(editorData(chunk(0x4000, "no terminating zero"))), empty, 0, {}},
    };
    // Each case converts its own file.
    for (const Case& c : cases)
        expectRun(c);
}

// Model errors stop the run with exit code 1 and no file. Warnings printed before the error stay
// on the console.
TEST(Load3ds, ReportsModelErrors)
{
    // substr(8) drops the 6-byte header and the 2-byte count of a real list, so the new count
    // claims one more point or face than follow.
    const Case cases[] = {
        {"flipped neighbours", model(points(4), {{0, 1, 2}, {0, 1, 3}}), manifold, 1, {}},
        {"three faces on an edge", model(points(5), {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}), manifold, 1, {}},
        {"undefined vertex", model(points(3), {{0, 1, 3}}), "Meshwend(419): HeModel::add: vertex undefined", 1, {}},
        {"faces before their points", objectWith(faceList(oneTriangle) + pointList(points(3))),
         "Meshwend(419): HeModel::add: vertex undefined", 1, {}},
        {"a second point list in the same object", objectWith(pointList(points(3)) + pointList(points(3))),
         "Meshwend(410): HeModel::add: vertex id not sequential", 1, {}},
        {"a second face list in the same object",
         objectWith(pointList(points(4)) + faceList(oneTriangle) + faceList({{0, 2, 3}})),
         "Meshwend(420): HeModel::add: triangle id not sequential", 1, {}},
        {"a degenerate face before the error is still reported",
         model(points(3), {{1, 1, 2}, {0, 1, 2}, {0, 1, 2}}), degenerate + manifold, 1, {}},
        {"more points than the chunk holds",
         objectWith(chunk(0x4110, u16(4) + pointList(points(3)).substr(8))),
         "Meshwend(824): Load3ds::wrong number of vertices", 1, {}},
        {"more faces than the chunk holds",
         objectWith(pointList(points(3)) + chunk(0x4120, u16(2) + faceList(oneTriangle).substr(8))),
         "Meshwend(810): Load3ds::wrong number of triangles", 1, {}},
    };
    for (const Case& c : cases)
        expectRun(c);
}

// Each case ends in a clean error, or for the last two in success, rather than a crash or a long
// run.
TEST(Load3ds, DamagedFilesAreErrorsNeverCrashesOrHangs)
{
    const Bytes triangle = pointList(points(3)) + faceList(oneTriangle);
    const Bytes good = model(points(3), oneTriangle);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Chunks nested n levels deep below the main chunk.
    auto nested = [](int levels, const Bytes& inner) {
        // Each header's length covers all headers below it plus inner. With 2 levels and a 10-byte
        // inner, the main chunk claims 28 and the two lists claim 22 and 16.
        Bytes file = header(0x4D4D, static_cast<uint32_t>(6 * (levels + 1) + inner.size()));
        for (int i = 0; i < levels; ++i)
            file += header(0x3D3D, static_cast<uint32_t>(6 * (levels - i) + inner.size()));
        return file + inner;
    };
    // Wraps the triangle in the given number of mesh chunks, inside an object placed directly in
    // the main chunk.
    auto nestedMeshes = [&](int levels) {
        Bytes content = triangle;
        for (int i = 0; i < levels; ++i)
            content = triangleMesh(content);
        return mainChunk(namedObject("o", content));
    };

    // Each pair of nesting cases marks the edge of the limit: at maxNesting the reader fails, one
    // level less still converts. "Chunk length 5" is below the 6-byte header, and "child reaching
    // past" has a main chunk claiming 18 while its child claims 100.
    const Case cases[] = {
        {"empty file", "", notA3ds, 1, {}},
        {"shorter than a header", good.substr(0, 5), notA3ds, 1, {}},
        {"another first chunk", chunk(0x3D3D, ""), notA3ds, 1, {}},
        {"cut short inside the main chunk", good.substr(0, good.size() - 3), damaged, 1, {}},
        {"cut short inside a chunk header", good.substr(0, 9), damaged, 1, {}},
        {"main chunk longer than the file", header(0x4D4D, 1000) + editorData(namedObject("o", triangle)), damaged, 1, {}},
        {"main chunk length below 6", header(0x4D4D, 2) + editorData(""), damaged, 1, {}},
        {"chunk length 0", mainChunk(header(0x1234, 0) + Bytes(20, 'x')), damaged, 1, {}},
        {"chunk length 5", mainChunk(header(0x1234, 5) + Bytes(20, 'x')), damaged, 1, {}},
        {"object sub-chunk length 0", mainChunk(namedObject("o", header(0x4100, 0) + triangle)), damaged, 1, {}},
        {"child longer than its parent",
         mainChunk(editorData(header(0x4000, 40) + "o" + Bytes(1, '\0')) + Bytes(60, '\0')), damaged, 1, {}},
        {"child reaching past the main chunk",
         header(0x4D4D, 6 + 12) + header(0x1234, 100) + Bytes(200, '\0'), damaged, 1, {}},
        {"header not fitting in what is left of the parent",
         mainChunk(editorData(Bytes(3, '\0'))) + Bytes(20, '\0'), damaged, 1, {}},
        {"version chunk without its version", mainChunk(chunk(0x0002, "")), damaged, 1, {}},
        {"version chunk with one byte", mainChunk(chunk(0x3D3E, "x") + Bytes(10, '\0')), damaged, 1, {}},
        {"point chunk without its count", objectWith(chunk(0x4110, "") + Bytes(30, '\0')), damaged, 1, {}},
        {"face chunk with one byte of count", objectWith(pointList(points(3)) + chunk(0x4120, "x") + Bytes(30, '\0')),
         damaged, 1, {}},
        {"NaN coordinate", objectWith(pointList({{0, 0, 0}, {1, nan, 0}, {0, 1, 0}}) + faceList(oneTriangle)),
         damaged, 1, {}},
        {"infinite coordinate", objectWith(pointList({{0, 0, 0}, {1, 0, 0}, {0, 1, -inf}}) + faceList(oneTriangle)),
         damaged, 1, {}},
        {"chunk lists nested past the limit", nested(Load3ds::maxNesting, namedObject("o", triangle)), damaged, 1, {}},
        {"chunk lists nested 100000 deep", nested(100000, ""), damaged, 1, {}},
        {"triangle meshes nested past the limit", nestedMeshes(Load3ds::maxNesting), damaged, 1, {}},
        {"chunk lists nested to the limit", nested(Load3ds::maxNesting - 1, namedObject("o", triangle)), "", 0, {2, 0, 1, -1}},
        {"triangle meshes nested to the limit", nestedMeshes(Load3ds::maxNesting - 1), "", 0, {2, 0, 1, -1}},
    };
    // Every case runs separately.
    for (const Case& c : cases)
        expectRun(c);
}

// A missing input prints only the open error and writes no output.
TEST(Load3ds, CannotOpenAndReportsNothingElse)
{
    const std::string folder = freshFolder();
    // The fresh folder is empty, so the input path cannot exist.
    const Conversion run = runWith({folder + "/missing.3ds", folder + "/out.iv"}, folder + "/out.iv");
    EXPECT_EQ(run.console, "Meshwend(649): Load3ds::cannot open file");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.written);
}

TEST(Load3ds, ReadsFromAStreamThatCannotSeek)
{
    // A pipe cannot seek: skipped chunks are read past instead, with the same result as a file.
    const Bytes input = mainChunk(chunk(0x1234, Bytes(10000, 'u')) +
                                  editorData(namedObject("o", triangleMesh(pointList(points(3)) +
                                                                           faceList(oneTriangle, chunk(0x4130, "m"))))));
    // The whole input is written before anything reads, so this works only while the input fits in
    // the pipe's buffer.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // Closing the write end gives the reader end-of-file after the input.
    close(fds[1]);
    HeModel model;
    // The reader consumes the stream and fills the model within its constructor.
    Load3ds reader(fdopen(fds[0], "rb"), &model);
    EXPECT_TRUE(model.finalized);
    // Index 2 means three vertices, and triangle index 0 means one triangle, as from a seekable
    // file.
    EXPECT_EQ(model.lastVertexIndex, 2);
    EXPECT_EQ(model.lastTriangleIndex, 0);
}
