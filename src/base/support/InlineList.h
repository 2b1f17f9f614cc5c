/*
 * Values stay in local until a reserve beyond room moves them into one heap block, which data()
 * then uses from that point on; room is N until then and the block's size after. Growth doubles
 * room, so with N = 4 the fifth push allocates room for 8. Only release (from the destructor or a
 * move assignment) or being moved from returns a list to local storage.
 */
#pragma once
// A growable array of trivially copyable values that keeps its first N values in place and goes
// to the heap only beyond them, with the part of std::vector's interface that lists of pointers
// need.  For many short lists, each filled and emptied again and again: most never allocate.
// Emptying keeps the heap storage for the next values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>

template <class T, std::size_t N>
class InlineList {
    static_assert(std::is_trivially_copyable<T>::value, "values are moved with memcpy");

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using allocator_type = std::allocator<T>; // accepted and ignored, as containers of lists pass one

    InlineList() = default;
    explicit InlineList(const allocator_type&) {}
    InlineList(const InlineList& other) { append(other.begin(), other.end()); }
    InlineList(InlineList&& other) noexcept { take(other); }
    InlineList& operator=(const InlineList& other)
    {
        if (this != &other) {
            // Copy assignment empties and reuses this list's storage rather than freeing it.
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept
    {
        if (this != &other) {
            // Frees this list's own block before taking over other's.
            release();
            take(other);
        }
        return *this;
    }
    ~InlineList() { release(); }

    size_type size() const { return count; }
    bool empty() const { return count == 0; }
    size_type capacity() const { return room; }

    iterator begin() { return data(); }
    iterator end() { return data() + count; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + count; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    T& operator[](size_type i) { return data()[i]; }
    const T& operator[](size_type i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[count - 1]; }
    const T& back() const { return data()[count - 1]; }

    void push_back(const T& value)
    {
        if (count == room)
            reserve(size_type(room) * 2);
        data()[count++] = value;
    }
    void pop_back() { --count; }
    // Keeps the heap block and room, so refilling up to that size allocates nothing.
    void clear() { count = 0; }

    void reserve(size_type n)
    {
        if (n <= room)
            return;
        // Values move with memcpy, which trivial copyability allows. Only a heap block is freed,
        // never local.
        T* storage = static_cast<T*>(::operator new(n * sizeof(T)));
        std::memcpy(static_cast<void*>(storage), data(), count * sizeof(T));
        if (heap)
            ::operator delete(heap);
        heap = storage;
        room = std::uint32_t(n);
    }

    // Appends [first, last); position must be end().
    template <class It>
    iterator insert(const_iterator position, It first, It last)
    {
        // The offset is taken first, because append may move the storage and leave position
        // dangling.
        const size_type at = size_type(position - begin());
        append(first, last);
        return begin() + at;
    }

private:
    // heap is non-null exactly when the values have left local.
    T* data() { return heap ? heap : local; }
    const T* data() const { return heap ? heap : local; }

    template <class It>
    void append(It first, It last)
    {
        const size_type n = size_type(std::distance(first, last));
        // Grows to the larger of the need and twice room: with room 8 and count 6, five more
        // values reserve 16, and twenty more reserve 26.
        if (count + n > room)
            reserve(std::max(count + n, size_type(room) * 2));
        std::copy(first, last, data() + count);
        count += std::uint32_t(n);
    }
    void take(InlineList& other)
    {
        count = other.count;
        room = other.room;
        heap = other.heap;
        // A heap list changes hands by its pointer, but local values live inside each object and
        // must be copied.
        if (!heap)
            std::memcpy(static_cast<void*>(local), other.local, count * sizeof(T));
        other.heap = nullptr;
        other.count = 0;
        // The source is left empty on its local storage, ready for reuse.
        other.room = N;
    }
    void release()
    {
        if (heap)
            ::operator delete(heap);
        heap = nullptr;
        count = 0;
        room = N;
    }

    T local[N];
    T* heap = nullptr;
    std::uint32_t count = 0;
    std::uint32_t room = N;
};
