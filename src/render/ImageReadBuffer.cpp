/*
 * Owns one byte block grown through reallocate and freed with std::free.
 */
#include "render/ImageReadBuffer.h"

#include <cstdlib>

namespace {

void* systemReallocate(void* old, std::size_t bytes)
{
    return std::realloc(old, bytes);
}

} // namespace

void ImageReadBuffer::Free::operator()(unsigned char* p) const
{
    std::free(p);
}

ImageReadBuffer::ImageReadBuffer(Reallocate reallocate)
    : reallocate(reallocate ? reallocate : systemReallocate)
{
}

bool ImageReadBuffer::reserve(std::size_t bytes)
{
    if (bytes <= bytesHeld && storage)
        return true;
    // A request of 0 asks for 1 byte, so a null result always means failure.
    void* grown = reallocate(storage.get(), bytes ? bytes : 1);
    if (!grown)
        return false; // realloc leaves the old block in place
    // reallocate has already freed or moved the old block, so release it before taking the new
    // pointer.
    storage.release();
    storage.reset(static_cast<unsigned char*>(grown));
    bytesHeld = bytes;
    return true;
}

void ImageReadBuffer::setReallocate(Reallocate function)
{
    reallocate = function ? function : systemReallocate;
}
