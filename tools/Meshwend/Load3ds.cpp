/*
 * Reads a 3ds byte stream chunk by chunk into a HeModel and finalizes the model at the end. read()
 * checks the main chunk and hands it to readChunk, which descends into editor data and named
 * objects; readObjectChunks passes point and face lists on, and these call HeModel::add. Every
 * read and skip advances the cursor's consumed count, and a parent adds its child's count only
 * after the child is done, so each cursor stays in step with the file position. A false return
 * anywhere ends at damaged(); other errors throw where they are found.
 */
#include "Load3ds.h"

#include "HeModel.h"
#include "MeshwendError.h"

#include <cmath>
#include <cstring>

namespace {

// Its first byte is 1 only on a little-endian host; hostIsLittleEndian reads that byte.
const int one = 1;

// Chunk ids the reader acts on; every other id is skipped by its length.
enum : uint16_t {
    MainChunk = 0x4D4D,
    FileVersion = 0x0002,
    MeshVersion = 0x3D3E,
    EditorData = 0x3D3D,
    NamedObject = 0x4000,
    TriangleMesh = 0x4100,
    PointList = 0x4110,
    FaceList = 0x4120,
};

// Decodes a little-endian 16-bit value: copied as is on a little-endian host, otherwise assembled,
// so bytes 0x34, 0x12 give 0x1234 either way.
uint16_t ushortAt(const unsigned char* bytes)
{
    uint16_t value;
    if (Load3ds::hostIsLittleEndian)
        std::memcpy(&value, bytes, sizeof value);
    else
        value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return value;
}

// Decodes the bit pattern of a little-endian 32-bit float the same way, then copies the bits into
// a float with memcpy.
float floatAt(const unsigned char* bytes)
{
    uint32_t bits;
    if (Load3ds::hostIsLittleEndian)
        std::memcpy(&bits, bytes, sizeof bits);
    else
        bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
               uint32_t(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Every false return from the chunk readers ends here, at read().
[[noreturn]] void damaged()
{
    throw MeshwendError("Meshwend(653): Load3ds::error in 3ds file");
}

} // namespace

const unsigned char Load3ds::hostIsLittleEndian = *reinterpret_cast<const unsigned char*>(&one);

Load3ds::Load3ds(const char* path, HeModel* model) : model(model)
{
    file = std::fopen(path, "rb");
    if (!file)
        throw MeshwendError("Meshwend(649): Load3ds::cannot open file");
    read();
}

Load3ds::Load3ds(std::FILE* stream, HeModel* model) : file(stream), model(model)
{
    if (!file)
        throw MeshwendError("Meshwend(649): Load3ds::cannot open file");
    read();
}

Load3ds::~Load3ds()
{
    if (file)
        std::fclose(file);
}

void Load3ds::read()
{
    try {
        Load3dsChunk main;
        // A file shorter than one header counts as not a 3ds file rather than as a damaged one.
        if (!readChunkHeader(main) || main.id != MainChunk)
            throw MeshwendError("Meshwend(652): Load3ds::not a 3ds file");
        // After its header, consumed is already 6, so a shorter length would make bytesLeft wrap
        // around to a huge value.
        if (main.length < 6 || !readChunk(main, 0))
            damaged();
        // Runs only after the whole tree is read, because finalize links half-edges across all
        // triangles and closes the model to further adds.
        model->finalize();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        std::fclose(file);
        file = nullptr;
        throw;
    }
}

bool Load3ds::readChunkHeader(Load3dsChunk& chunk)
{
    unsigned char header[6];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return false;
    if (hostIsLittleEndian) {
        std::memcpy(&chunk.id, header, 2);
        std::memcpy(&chunk.length, header + 2, 4);
    } else {
        chunk.id = ushortAt(header);
        chunk.length = uint32_t(header[2]) | uint32_t(header[3]) << 8 | uint32_t(header[4]) << 16 |
                       uint32_t(header[5]) << 24;
    }
    // The header counts towards its own chunk, so a new chunk has length - 6 bytes left.
    chunk.consumed = 6;
    return true;
}

bool Load3ds::readBytes(void* data, uint32_t size, Load3dsChunk& chunk)
{
    // The size check comes first, so no value reaches past its chunk; consumed grows only after a
    // full read.
    if (size > chunk.bytesLeft() || std::fread(data, 1, size, file) != size)
        return false;
    chunk.consumed += size;
    return true;
}

bool Load3ds::readUShort(uint16_t& value, Load3dsChunk& chunk)
{
    unsigned char bytes[2];
    if (!readBytes(bytes, sizeof bytes, chunk))
        return false;
    value = ushortAt(bytes);
    return true;
}

bool Load3ds::readFloat(float& value, Load3dsChunk& chunk)
{
    unsigned char bytes[4];
    if (!readBytes(bytes, sizeof bytes, chunk))
        return false;
    value = floatAt(bytes);
    return true;
}

bool Load3ds::readName(Load3dsChunk& chunk, std::string& name)
{
    name.clear();
    // Reads up to the terminating zero but stops at the chunk's end even without one; every byte,
    // the zero included, counts towards consumed.
    while (chunk.consumed < chunk.length) {
        const int c = std::fgetc(file);
        if (c == EOF)
            return false;
        ++chunk.consumed;
        if (c == 0)
            break;
        name += static_cast<char>(c);
    }
    return true;
}

bool Load3ds::readSubChunkHeader(Load3dsChunk& parent, Load3dsChunk& child)
{
    // The child's header and then the whole child must fit in what is left of the parent, so no
    // read leaves the main chunk and no skip runs backwards.
    if (parent.bytesLeft() < 6 || !readChunkHeader(child))
        return false;
    // Example: a parent of length 100 with 20 consumed has 80 left, so the child may be at most 80
    // long, its header included. A length of at least 6 keeps the child's bytesLeft from wrapping.
    return child.length >= 6 && child.length <= parent.bytesLeft();
}

void Load3ds::skip(Load3dsChunk& chunk)
{
    uint32_t left = chunk.bytesLeft();
    // Marking the chunk done before seeking lets the parent count all of it even when the input
    // runs out.
    chunk.consumed = chunk.length;
    if (left == 0 || std::fseek(file, static_cast<long>(left), SEEK_CUR) == 0)
        return;
    // A stream that cannot seek (a pipe, or memory past its end) is read forward instead; like a
    // seek past the end of a file, running out of input here is noticed by the next read.
    unsigned char scratch[4096];
    while (left > 0) {
        const std::size_t n = std::fread(scratch, 1, left < sizeof scratch ? left : sizeof scratch, file);
        if (n == 0)
            return;
        left -= static_cast<uint32_t>(n);
    }
}

bool Load3ds::readChunk(Load3dsChunk& parent, int depth)
{
    // Each nested editor-data or named-object chunk raises depth by one, so a deep or
    // cyclic-looking tree cannot recurse without bound.
    if (depth > maxNesting)
        return false;
    while (parent.consumed < parent.length) {
        Load3dsChunk child;
        if (!readSubChunkHeader(parent, child))
            return false;
        switch (child.id) {
        case FileVersion:
        case MeshVersion:
            if (!readVersion(child))
                return false;
            break;
        case EditorData:
            if (!readChunk(child, depth + 1))
                return false;
            break;
        case NamedObject:
            if (!readNamedObject(child, depth + 1))
                return false;
            break;
        default:
            skip(child);
        }
        // The child never passes its own length and fits in what the parent had left, so the
        // parent's consumed never passes the parent's length.
        parent.consumed += child.consumed;
    }
    return true;
}

bool Load3ds::readVersion(Load3dsChunk& chunk)
{
    uint16_t version;
    if (!readUShort(version, chunk))
        return false;
    // A version above 3 throws its own message rather than "error in 3ds file".
    if (version > 3)
        throw MeshwendError("Meshwend(762): Load3ds::version > 3");
    skip(chunk);
    return true;
}

bool Load3ds::readNamedObject(Load3dsChunk& chunk, int depth)
{
    if (depth > maxNesting)
        return false;
    std::string name;
    if (!readName(chunk, name))
        return false;
    // Both id bases are taken once, before any sub-chunk. For example, after an object with 4
    // points, the next object's base is 4, so its face corners 0, 1, 2 become vertices 4, 5, 6.
    return readObjectChunks(chunk, model->lastVertexIndex + 1, model->lastTriangleIndex + 1, depth);
}

bool Load3ds::readTriangleMesh(Load3dsChunk& chunk, int depth)
{
    if (depth > maxNesting)
        return false;
    return readObjectChunks(chunk, model->lastVertexIndex + 1, model->lastTriangleIndex + 1, depth);
}

bool Load3ds::readObjectChunks(Load3dsChunk& chunk, int32_t vertexBase, int32_t triangleBase, int depth)
{
    while (chunk.consumed < chunk.length) {
        Load3dsChunk sub;
        if (!readSubChunkHeader(chunk, sub))
            return false;
        switch (sub.id) {
        case TriangleMesh:
            if (!readTriangleMesh(sub, depth + 1))
                return false;
            break;
        case PointList:
            if (!readPointList(sub, vertexBase))
                return false;
            break;
        case FaceList:
            if (!readFaceList(sub, triangleBase, vertexBase))
                return false;
            break;
        default:
            skip(sub);
        }
        chunk.consumed += sub.consumed;
    }
    return true;
}

bool Load3ds::readPointList(Load3dsChunk& chunk, int32_t vertexBase)
{
    uint16_t n;
    if (!readUShort(n, chunk))
        return false;
    // Three 4-byte floats per point; with n at most 65535 the product cannot overflow.
    const uint32_t size = uint32_t(n) * 12;
    if (size > chunk.bytesLeft())
        throw MeshwendError("Meshwend(824): Load3ds::wrong number of vertices");

    // One read for the whole list; the points are handed over in order as if read one by one, so a
    // short read still comes after every complete point before it.
    buffer.resize(size);
    const std::size_t got = std::fread(buffer.data(), 1, size, file);
    chunk.consumed += static_cast<uint32_t>(got);
    // The condition stops at the last complete point, so a short read never decodes a partial one.
    for (uint32_t i = 0; (i + 1) * 12 <= got; ++i) {
        const unsigned char* bytes = buffer.data() + i * 12;
        const float position[3] = {floatAt(bytes), floatAt(bytes + 4), floatAt(bytes + 8)};
        // A non-finite coordinate would make the written file unreadable.
        if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2]))
            return false;
        model->add(position, vertexBase + static_cast<int32_t>(i));
    }
    // A short read fails only after the complete points before it have been added.
    if (got != size)
        return false;
    skip(chunk);
    return true;
}

bool Load3ds::readFaceList(Load3dsChunk& chunk, int32_t triangleBase, int32_t vertexBase)
{
    uint16_t n;
    if (!readUShort(n, chunk))
        return false;
    // Each face takes 8 bytes: three ushort corners and a ushort of flags.
    const uint32_t size = uint32_t(n) * 8;
    if (size > chunk.bytesLeft())
        throw MeshwendError("Meshwend(810): Load3ds::wrong number of triangles");

    // Faces a, b, c, flags; the flags are not used.  A degenerate face takes no id.  The count is
    // bounded by the chunk's bytes, so making room for its half-edges up front is safe.
    model->halfEdges.reserve(model->halfEdges.size() + 3 * std::size_t(n));
    buffer.resize(size);
    const std::size_t got = std::fread(buffer.data(), 1, size, file);
    chunk.consumed += static_cast<uint32_t>(got);
    // Only kept faces take ids: if face 2 is degenerate, face 3 gets triangleBase + 2.
    int32_t accepted = 0;
    for (uint32_t i = 0; (i + 1) * 8 <= got; ++i) {
        const unsigned char* bytes = buffer.data() + i * 8;
        // Corners are shifted by the object's vertex base; add throws when one is beyond the last
        // vertex added.
        if (model->add(ushortAt(bytes) + vertexBase, ushortAt(bytes + 2) + vertexBase,
                       ushortAt(bytes + 4) + vertexBase, triangleBase + accepted))
            ++accepted;
    }
    if (got != size)
        return false;
    // Skips whatever the chunk holds after its faces.
    skip(chunk);
    return true;
}
