/*
 * Whether the entries are inline or on the heap follows from the capacity alone. A capacity of N
 * means the union holds the entries themselves; anything larger means the union holds a heap array
 * of that size. Growth only moves to the heap. Only release, which runs on destruction and move
 * assignment, and being moved from bring a list back to empty inline storage.
 */
#pragma once
// The edge list of a vertex or a face: a vector of edge pointers that keeps its first N entries
// inside the record, so the usual triangle or vertex ring needs no allocation of its own.  The
// inline entries share their storage with the pointer to a longer list, which keeps the header
// to two counts.  It has
// the std::vector operations the mesh code uses; its iterators are plain pointers, invalidated
// like a vector's by insertion and removal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>

class SbWEEdge;

template <std::size_t N>
class SbWEEdgeList {
public:
    using value_type = SbWEEdge*;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = SbWEEdge*&;
    using const_reference = SbWEEdge* const&;
    using iterator = SbWEEdge**;
    using const_iterator = SbWEEdge* const*;
    static constexpr std::size_t inlineCapacity = N;

    SbWEEdgeList() = default;
    SbWEEdgeList(std::initializer_list<SbWEEdge*> init) { assign(init.begin(), init.end()); }
    SbWEEdgeList(const SbWEEdgeList& other) { assign(other.begin(), other.end()); }
    // Inline entries are copied and a heap array changes owner; the source is left empty and
    // inline.
    SbWEEdgeList(SbWEEdgeList&& other) noexcept { moveFrom(other); }
    SbWEEdgeList& operator=(const SbWEEdgeList& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    SbWEEdgeList& operator=(SbWEEdgeList&& other) noexcept
    {
        if (this != &other) {
            // Frees this list's own heap array, whose pointer moveFrom would otherwise overwrite.
            release();
            moveFrom(other);
        }
        return *this;
    }
    ~SbWEEdgeList() { release(); }

    iterator begin() { return data(); }
    iterator end() { return data() + size_; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    const_iterator cbegin() const { return data(); }
    const_iterator cend() const { return data() + size_; }

    size_type size() const { return size_; }
    size_type capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    SbWEEdge*& operator[](size_type i) { return data()[i]; }
    SbWEEdge* operator[](size_type i) const { return data()[i]; }
    SbWEEdge*& front() { return data()[0]; }
    SbWEEdge* front() const { return data()[0]; }
    SbWEEdge*& back() { return data()[size_ - 1]; }
    SbWEEdge* back() const { return data()[size_ - 1]; }
    SbWEEdge** data() { return isInline() ? store_.inline_ : store_.heap_; }
    SbWEEdge* const* data() const { return isInline() ? store_.inline_ : store_.heap_; }

    void reserve(size_type n)
    {
        if (n > capacity_)
            grow(n);
    }
    // Keeps the capacity and any heap array.
    void clear() { size_ = 0; }
    void push_back(SbWEEdge* e)
    {
        // A full list doubles; with N = 4, the fifth push moves to a heap array of 8.
        if (size_ == capacity_)
            grow(capacity_ * 2);
        data()[size_++] = e;
    }
    // Requires a non-empty list.
    void pop_back() { --size_; }
    void resize(size_type n, SbWEEdge* value = nullptr)
    {
        reserve(n);
        for (size_type i = size_; i < n; ++i)
            data()[i] = value;
        size_ = std::uint32_t(n);
    }

    template <class It>
    void assign(It first, It last)
    {
        const size_type n = size_type(std::distance(first, last));
        // Zeroing the size first means grow copies none of the old entries, which are overwritten
        // anyway.
        size_ = 0;
        reserve(n);
        std::copy(first, last, data());
        size_ = std::uint32_t(n);
    }

    iterator insert(const_iterator position, SbWEEdge* e)
    {
        // The position becomes an index before growing, because growing moves the entries and
        // invalidates position.
        const size_type at = size_type(position - data());
        if (size_ == capacity_)
            grow(capacity_ * 2);
        SbWEEdge** d = data();
        // memmove because the shifted ranges overlap.
        std::memmove(d + at + 1, d + at, (size_ - at) * sizeof(SbWEEdge*));
        d[at] = e;
        ++size_;
        return d + at;
    }
    template <class It>
    iterator insert(const_iterator position, It first, It last)
    {
        const size_type at = size_type(position - data());
        const size_type n = size_type(std::distance(first, last));
        // Reserves exactly the needed size instead of doubling.
        reserve(size_ + n);
        SbWEEdge** d = data();
        std::memmove(d + at + n, d + at, (size_ - at) * sizeof(SbWEEdge*));
        std::copy(first, last, d + at);
        size_ += std::uint32_t(n);
        return d + at;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        SbWEEdge** d = data();
        const size_type at = size_type(first - d);
        const size_type n = size_type(last - first);
        // Shifts the tail down; the capacity and storage stay as they are.
        std::memmove(d + at, d + at + n, (size_ - at - n) * sizeof(SbWEEdge*));
        size_ -= std::uint32_t(n);
        return d + at;
    }

    friend bool operator==(const SbWEEdgeList& a, const SbWEEdgeList& b)
    {
        // Only the entries are compared, not the capacity or where the entries are stored.
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator!=(const SbWEEdgeList& a, const SbWEEdgeList& b) { return !(a == b); }

private:
    // The capacity starts at N and grow never sets a value of N or less, so it equals N exactly
    // while inline.
    bool isInline() const { return capacity_ <= N; }
    void grow(size_type n)
    {
        // At least N + 1, so that the grown list counts as heap-held; with N = 0, doubling a
        // capacity of 0 still gives 1.
        n = std::max<size_type>(n, N + 1);
        SbWEEdge** bigger = new SbWEEdge*[n];
        SbWEEdge** old = data();
        std::copy(old, old + size_, bigger);
        // The copy must come before heap_ is written, because heap_ shares its storage with the
        // inline entries.
        if (!isInline())
            delete[] old;
        store_.heap_ = bigger;
        capacity_ = std::uint32_t(n);
    }
    void release()
    {
        if (!isInline())
            delete[] store_.heap_;
        size_ = 0;
        capacity_ = N;
    }
    void moveFrom(SbWEEdgeList& other)
    {
        // The caller has released or never had a heap array, so nothing here is freed.
        if (other.isInline())
            std::copy(other.begin(), other.end(), store_.inline_);
        else
            store_.heap_ = other.store_.heap_;
        capacity_ = other.capacity_;
        size_ = other.size_;
        other.size_ = 0;
        other.capacity_ = N;
    }

    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = N; // N while the entries are inline
    // Writing heap_ overwrites the first inline entries, which is why grow copies them out first.
    union Store {
        SbWEEdge* inline_[N];
        SbWEEdge** heap_;
    } store_;
};
