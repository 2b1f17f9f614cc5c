#pragma once
// A pixel buffer that only grows: reserving a size it already holds allocates nothing.  Growth
// goes through a reallocation function (std::realloc unless a test passes another); when it
// fails, the buffer keeps its old storage and capacity.
#include <cstddef>
#include <memory>

class ImageReadBuffer {
public:
    using Reallocate = void* (*)(void* old, std::size_t bytes);

    explicit ImageReadBuffer(Reallocate reallocate = nullptr);

    // Makes the buffer hold at least `bytes` bytes; false (buffer unchanged) when growing failed.
    bool reserve(std::size_t bytes);

    // Replaces the reallocation function (null: std::realloc again), for tests of failed growth.
    void setReallocate(Reallocate function);

    unsigned char* data() const { return storage.get(); }
    std::size_t capacity() const { return bytesHeld; }

private:
    struct Free {
        void operator()(unsigned char* p) const;
    };
    std::unique_ptr<unsigned char, Free> storage;
    std::size_t bytesHeld = 0;
    Reallocate reallocate;
};
