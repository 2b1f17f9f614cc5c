#pragma once
// Builds 3DS files byte by byte for the converter's tests, and runs the converter on them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture3ds {

using Bytes = std::string;
using Point = std::array<float, 3>;
using Face = std::array<int, 3>;

Bytes u16(unsigned value);
Bytes u32(uint32_t value);
Bytes f32(float value);

// A chunk: id, length (header included), content.
Bytes chunk(uint16_t id, const Bytes& content);
// A chunk header that claims the given length, whatever follows it.
Bytes header(uint16_t id, uint32_t length);

Bytes pointList(const std::vector<Point>& points);
Bytes faceList(const std::vector<Face>& faces, const Bytes& subChunks = Bytes());
Bytes triangleMesh(const Bytes& content);
Bytes namedObject(const std::string& name, const Bytes& content);
Bytes editorData(const Bytes& content);
Bytes mainChunk(const Bytes& content);

// A whole file with one object holding the points and faces in a triangle mesh.
Bytes model(const std::vector<Point>& points, const std::vector<Face>& faces);
// n points on a circle in the plane z = 0 (no three collinear).
std::vector<Point> points(int n);

// What a run of the converter showed.
struct Conversion {
    std::string console;     // standard output
    int exitCode = -1;
    bool written = false;    // the output file exists
    std::string file;        // its text
};

// Writes the input to a fresh temporary folder and converts it in-process.
Conversion convert(const Bytes& input);
// Runs the converter in-process with these arguments (argv[0] added) and captures the console.
Conversion runWith(const std::vector<std::string>& args, const std::string& outputPath = std::string());

// The ids of the coordIndex list of a written file.
std::vector<int> coordIndex(const std::string& file);
// The triangles of a strip list as the renderer sees them (odd positions with their first two
// ids exchanged), degenerate ones dropped, each rotated to start at its smallest id, sorted.
std::vector<Face> stripTriangles(const std::vector<int>& indices);
// The faces rotated to start at their smallest id and sorted (orientation kept).
std::vector<Face> canonical(std::vector<Face> faces);

// A fresh empty folder below the test temporary folder.
std::string freshFolder();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

} // namespace fixture3ds
