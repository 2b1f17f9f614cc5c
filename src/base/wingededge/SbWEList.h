#pragma once
// Owning, doubly linked list of heap records for the winged-edge mesh.  The records themselves are
// the list nodes (they derive from SbWELink), so a record's address is its position in the list:
// it stays valid while other records are added, removed or moved, a record pointer converts to an
// iterator in constant time, and whole lists move into other lists without copying a record.
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

// The links a record carries while it sits in a list.  Copying a record never copies its links.
class SbWELink {
public:
    SbWELink() = default;
    SbWELink(const SbWELink&) {}
    SbWELink& operator=(const SbWELink&) { return *this; }

private:
    template <class T> friend class SbWEList;
    SbWELink* linkPrev = nullptr;
    SbWELink* linkNext = nullptr;
};

template <class T>
class SbWEList {
public:
    template <class R>
    class Iter {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = R*;
        using reference = R&;

        Iter() = default;
        R& operator*() const { return *static_cast<R*>(node); }
        R* operator->() const { return static_cast<R*>(node); }
        Iter& operator++() { node = node->linkNext; return *this; }
        Iter operator++(int) { Iter old = *this; node = node->linkNext; return old; }
        Iter& operator--() { node = node->linkPrev; return *this; }
        Iter operator--(int) { Iter old = *this; node = node->linkPrev; return old; }
        bool operator==(const Iter& other) const { return node == other.node; }
        bool operator!=(const Iter& other) const { return node != other.node; }
        operator Iter<const T>() const { return Iter<const T>(node); }

    private:
        friend class SbWEList;
        using Node = std::conditional_t<std::is_const_v<R>, const SbWELink, SbWELink>;
        explicit Iter(Node* n) : node(const_cast<SbWELink*>(n)) {}
        SbWELink* node = nullptr;
    };
    using iterator = Iter<T>;
    using const_iterator = Iter<const T>;

    SbWEList() { root.linkPrev = root.linkNext = &root; }
    SbWEList(const SbWEList&) = delete;
    SbWEList& operator=(const SbWEList&) = delete;
    SbWEList(SbWEList&& other) noexcept : SbWEList() { takeAll(other); }
    SbWEList& operator=(SbWEList&& other) noexcept
    {
        if (this != &other) {
            clear();
            takeAll(other);
        }
        return *this;
    }
    ~SbWEList() { clear(); }

    iterator begin() { return iterator(root.linkNext); }
    iterator end() { return iterator(&root); }
    const_iterator begin() const { return const_iterator(root.linkNext); }
    const_iterator end() const { return const_iterator(&root); }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& front() { return *static_cast<T*>(root.linkNext); }
    T& back() { return *static_cast<T*>(root.linkPrev); }
    const T& front() const { return *static_cast<const T*>(root.linkNext); }
    const T& back() const { return *static_cast<const T*>(root.linkPrev); }

    // The position of a record that is in this list.
    static iterator iteratorOf(T* record) { return iterator(record); }
    // The record after / before a record of this list, or null at the ends.
    T* next(const T* record) const { return record->linkNext == &root ? nullptr : static_cast<T*>(record->linkNext); }
    T* prev(const T* record) const { return record->linkPrev == &root ? nullptr : static_cast<T*>(record->linkPrev); }

    // Appends a copy of a record; returns the stored record.
    T* push_back(const T& record) { return link(new T(record), &root); }
    // Appends a heap record (created with new) and takes it over.
    T* push_back(T* record) { return link(record, &root); }
    // Inserts a heap record before a position and takes it over.
    T* insert(iterator before, T* record) { return link(record, before.node); }

    // Removes and deletes a record; returns the position after it.
    iterator erase(iterator position)
    {
        SbWELink* after = position.node->linkNext;
        delete unlink(&*position);
        return iterator(after);
    }
    void erase(T* record) { delete unlink(record); }

    // Takes a record out of the list without deleting it; the caller owns it afterwards.
    T* unlink(T* record)
    {
        SbWELink* n = record;
        n->linkPrev->linkNext = n->linkNext;
        n->linkNext->linkPrev = n->linkPrev;
        n->linkPrev = n->linkNext = nullptr;
        --count;
        return record;
    }

    // Moves every record of other to the end of this list (no record is copied).
    void splice_back(SbWEList& other)
    {
        if (&other == this || other.empty())
            return;
        SbWELink* first = other.root.linkNext;
        SbWELink* last = other.root.linkPrev;
        first->linkPrev = root.linkPrev;
        root.linkPrev->linkNext = first;
        last->linkNext = &root;
        root.linkPrev = last;
        count += other.count;
        other.root.linkPrev = other.root.linkNext = &other.root;
        other.count = 0;
    }

    // Deletes every record.
    void clear()
    {
        SbWELink* n = root.linkNext;
        while (n != &root) {
            SbWELink* after = n->linkNext;
            delete static_cast<T*>(n);
            n = after;
        }
        root.linkPrev = root.linkNext = &root;
        count = 0;
    }

private:
    T* link(T* record, SbWELink* before)
    {
        SbWELink* n = record;
        n->linkNext = before;
        n->linkPrev = before->linkPrev;
        before->linkPrev->linkNext = n;
        before->linkPrev = n;
        ++count;
        return record;
    }
    void takeAll(SbWEList& other)
    {
        splice_back(other);
    }

    SbWELink root;
    std::size_t count = 0;
};
