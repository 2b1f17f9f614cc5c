#pragma once
// Reader of 3D Studio (.3ds) files.  It walks the chunk tree below the main chunk and hands the
// points and faces of every named object to a HeModel, which it finalizes at the end.
//
// Damaged files never make it read outside the main chunk, seek backwards, loop or recurse without
// bound: every chunk must hold its own header and fit in what is left of its parent, every value
// must fit in what is left of its chunk, nesting is limited to maxNesting levels, and coordinates
// must be finite.  Each of these is reported as "error in 3ds file".
#include "Load3dsChunk.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class HeModel;

class Load3ds {
public:
    static const unsigned char hostIsLittleEndian; // set before main from the layout of the integer 1
    static constexpr int maxNesting = 100;         // chunk levels below the main chunk

    // Opens the file, reads it into the model and finalizes the model.  Every failure throws a
    // MeshwendError carrying its message.
    Load3ds(const char* path, HeModel* model);
    // As above for a stream opened for binary reading (a file or memory); the reader closes it.
    Load3ds(std::FILE* stream, HeModel* model);
    ~Load3ds(); // closes the input
    Load3ds(const Load3ds&) = delete;
    Load3ds& operator=(const Load3ds&) = delete;

    bool readChunkHeader(Load3dsChunk& chunk);
    bool readUShort(uint16_t& value, Load3dsChunk& chunk);
    bool readFloat(float& value, Load3dsChunk& chunk);
    bool readName(Load3dsChunk& chunk, std::string& name);
    // Reads the chunk list that makes up the rest of the parent.
    bool readChunk(Load3dsChunk& parent, int depth);
    bool readTriangleMesh(Load3dsChunk& chunk, int depth);
    bool readFaceList(Load3dsChunk& chunk, int32_t triangleBase, int32_t vertexBase);

private:
    void read();
    bool readBytes(void* data, uint32_t size, Load3dsChunk& chunk);
    // Reads the header of the next sub-chunk of the parent; false when it does not fit in the parent.
    bool readSubChunkHeader(Load3dsChunk& parent, Load3dsChunk& child);
    void skip(Load3dsChunk& chunk);
    bool readVersion(Load3dsChunk& chunk);
    bool readNamedObject(Load3dsChunk& chunk, int depth);
    bool readObjectChunks(Load3dsChunk& chunk, int32_t vertexBase, int32_t triangleBase, int depth);
    bool readPointList(Load3dsChunk& chunk, int32_t vertexBase);

    std::FILE* file = nullptr;
    std::vector<unsigned char> buffer; // point or face list being decoded
    HeModel* model;
};
