/*
 * Builds 3DS input byte by byte and runs the converter on it in-process. The writers nest: each
 * chunk is a 16-bit id, then a 32-bit length that counts its own 6-byte header, then content, all
 * little-endian, so the bigger builders just wrap the smaller ones' bytes. convert writes the
 * bytes into a fresh temporary folder and calls runWith, which captures the console, exit code and
 * output text. coordIndex, stripTriangles and canonical turn the written strips and the expected
 * faces into sorted, rotated triangle lists, so that the two compare no matter how the strips are
 * ordered.
 */
#include "Fixture3ds.h"

#include "CaptureStdout.h"
#include "runMeshwend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture3ds {

Bytes u16(unsigned value)
{
    // Low byte first: u16(0x1234) gives the bytes 0x34, 0x12.
    return Bytes{static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
}

Bytes u32(uint32_t value)
{
    // The low half goes first, so the whole value is little-endian: 0x00010002 becomes 02 00 01
    // 00.
    return u16(value & 0xffff) + u16(value >> 16);
}

Bytes f32(float value)
{
    uint32_t bits;
    // memcpy takes the float's bit pattern as it is: 1.0f is 0x3F800000, written as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return u32(bits);
}

Bytes chunk(uint16_t id, const Bytes& content)
{
    // The length includes the 6-byte header, so 10 bytes of content make a chunk that claims 16.
    return header(id, static_cast<uint32_t>(6 + content.size())) + content;
}

// Nothing checks the length against what follows, which lets tests build headers that claim too
// much or too little.
Bytes header(uint16_t id, uint32_t length)
{
    return u16(id) + u32(length);
}

Bytes pointList(const std::vector<Point>& points)
{
    // u16 keeps only the low 16 bits of the count, so 65536 points would claim 0.
    Bytes content = u16(static_cast<unsigned>(points.size()));
    for (const Point& p : points)
        content += f32(p[0]) + f32(p[1]) + f32(p[2]);
    return chunk(0x4110, content);
}

Bytes faceList(const std::vector<Face>& faces, const Bytes& subChunks)
{
    Bytes content = u16(static_cast<unsigned>(faces.size()));
    // Each face takes four 16-bit words: its three ids, then a fixed 7.
    for (const Face& f : faces)
        content += u16(f[0]) + u16(f[1]) + u16(f[2]) + u16(7);
    // The sub-chunks go after the face records inside the same chunk, so the face chunk's length
    // covers them.
    return chunk(0x4120, content + subChunks);
}

Bytes triangleMesh(const Bytes& content)
{
    return chunk(0x4100, content);
}

Bytes namedObject(const std::string& name, const Bytes& content)
{
    // The name ends in a zero byte and the object's content follows it.
    return chunk(0x4000, name + Bytes(1, '\0') + content);
}

Bytes editorData(const Bytes& content)
{
    return chunk(0x3D3D, content);
}

Bytes mainChunk(const Bytes& content)
{
    return chunk(0x4D4D, content);
}

Bytes model(const std::vector<Point>& points, const std::vector<Face>& faces)
{
    return mainChunk(editorData(namedObject("object", triangleMesh(pointList(points) + faceList(faces)))));
}

std::vector<Point> points(int n)
{
    std::vector<Point> result;
    for (int i = 0; i < n; ++i) {
        // The angle is i times a full turn over n. For n = 4 the points are (1,0), (0,1), (-1,0)
        // and (0,-1), up to float rounding.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        result.push_back({std::cos(a), std::sin(a), 0.0f});
    }
    return result;
}

std::string freshFolder()
{
    // The counter is shared by all calls in the process, and the pid keeps test processes running
    // at the same time apart. A name whose mkdir fails is skipped and the next number is tried.
    static int counter = 0;
    std::string base = testing::TempDir();
    // Makes sure exactly one slash sits between TempDir and the folder name.
    if (!base.empty() && base.back() != '/')
        base += '/';
    for (;;) {
        const std::string path = base + "meshwend-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        if (mkdir(path.c_str(), 0700) == 0)
            return path;
    }
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

Conversion runWith(const std::vector<std::string>& args, const std::string& outputPath)
{
    // argv[0] is the program name. The other pointers point into args, which outlives the call.
    std::vector<const char*> argv{"Meshwend"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    Conversion run;
    // Capturing starts before the run, and stop returns everything printed since then.
    CaptureStdout capture;
    run.exitCode = runMeshwend(static_cast<int>(argv.size()), argv.data());
    run.console = capture.stop();
    // Without an output path, written stays false and file stays empty.
    if (!outputPath.empty()) {
        struct stat info;
        // written only means the file exists after the run, even when it is empty.
        run.written = stat(outputPath.c_str(), &info) == 0;
        if (run.written)
            run.file = readFile(outputPath);
    }
    return run;
}

Conversion convert(const Bytes& input)
{
    const std::string folder = freshFolder();
    const std::string in = folder + "/in.3ds";
    const std::string out = folder + "/out.iv";
    writeFile(in, input);
    return runWith({in, out}, out);
}

std::vector<int> coordIndex(const std::string& file)
{
    std::vector<int> ids;
    // Only the first list is read. A file without one (or an empty text) gives no ids.
    const std::size_t start = file.find("coordIndex [");
    if (start == std::string::npos)
        return ids;
    // 12 is the length of "coordIndex [". The text up to the next ']' is split on whitespace, and
    // atoi reads the leading number of each token, so "2," gives 2.
    std::istringstream in(file.substr(start + 12, file.find(']', start) - start - 12));
    std::string token;
    while (in >> token)
        ids.push_back(std::atoi(token.c_str()));
    return ids;
}

std::vector<Face> canonical(std::vector<Face> faces)
{
    for (Face& f : faces)
        std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
    std::sort(faces.begin(), faces.end());
    return faces;
}

std::vector<Face> stripTriangles(const std::vector<int>& indices)
{
    std::vector<Face> faces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // -1 ends a strip, and the next index starts a new one.
        if (indices[i] == -1) {
            start = i + 1;
            continue;
        }
        // The first two indices of a strip make no triangle on their own.
        if (i < start + 2)
            continue;
        // j is the triangle's place in its strip. Odd ones are swapped to keep the winding: strip
        // 2,0,1,3 gives {2,0,1}, then {0,1,3} swapped to {1,0,3}.
        const std::size_t j = i - 2 - start;
        Face f{indices[i - 2], indices[i - 1], indices[i]};
        if (j % 2 == 1)
            std::swap(f[0], f[1]);
        // A triangle with a repeated id is one that only joins strips, and it is dropped.
        if (f[0] != f[1] && f[1] != f[2] && f[2] != f[0])
            faces.push_back(f);
    }
    return canonical(faces);
}

} // namespace fixture3ds
