#pragma once
// A map from the triangles of a half-edge model to lists (the stroke collider's cells), with the
// look-up of a hash map but without hashing: a triangle's list sits at the triangle's `index`,
// and the triangle that owns it is compared, so triangles of another model sharing an index (or
// without one) fall back to a hash map.  Entries iterate in the order they were created (those of
// the fallback after the others).  Clearing empties the lists in place and keeps their storage,
// so a map that is filled and cleared again and again (one stroke after another) stops
// allocating.
#include "base/halfedge/HeTriangle.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

template <class List>
class TriangleCellMap {
public:
    // What iterating the map gives: the triangle and its list.
    template <class L>
    struct EntryOf {
        const HeTriangle* first;
        L& second;
    };
    using Entry = EntryOf<List>;
    using ConstEntry = EntryOf<const List>;

    template <class Map, class E>
    class Iterator {
    public:
        Iterator(Map* map, std::size_t at) : map(map), at(at) {}
        E operator*() const { return map->entryAt(at); }
        Iterator& operator++()
        {
            ++at;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at == other.at; }
        bool operator!=(const Iterator& other) const { return at != other.at; }

    private:
        Map* map;
        std::size_t at;
    };
    using iterator = Iterator<TriangleCellMap, Entry>;
    using const_iterator = Iterator<const TriangleCellMap, ConstEntry>;

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    bool empty() const { return size() == 0; }
    std::size_t size() const { return order.size() + overflowOrder.size(); }

    // The triangle's list, or null when the triangle has none.
    List* find(const HeTriangle* t)
    {
        const TriangleCellMap& self = *this;
        return const_cast<List*>(self.find(t));
    }
    const List* find(const HeTriangle* t) const
    {
        const int i = t->index;
        if (i >= 0 && std::size_t(i) < slots.size() && slots[std::size_t(i)].owner == t)
            return &slots[std::size_t(i)].list;
        if (overflow.empty())
            return nullptr;
        const auto it = overflow.find(t);
        return it == overflow.end() ? nullptr : &it->second;
    }
    std::size_t count(const HeTriangle* t) const { return find(t) ? 1 : 0; }

    // The triangle's list, created empty when the triangle has none.
    List& operator[](const HeTriangle* t) { return at(t->index, t); }

    // As operator[] for a triangle whose index the caller has at hand, so that the triangle's
    // record need not be read.
    List& at(int i, const HeTriangle* t)
    {
        if (i >= 0) {
            const std::size_t k = std::size_t(i);
            if (k >= slots.size())
                grow(k + 1 + slots.size() / 2);
            Slot& slot = slots[k];
            if (slot.owner == t)
                return slot.list;
            if (!slot.owner) {
                slot.owner = t;
                order.push_back(k);
                return slot.list;
            }
        }
        auto it = overflow.find(t);
        if (it == overflow.end()) {
            it = overflow.emplace(t, List()).first;
            overflowOrder.push_back(t);
        }
        return it->second;
    }

    // A new entry for a triangle that has none, taking over the given list.
    void emplace(const HeTriangle* t, List&& list) { (*this)[t] = std::move(list); }

    // Room for the triangles with indices below n, without growing as it fills.
    void reserve(std::size_t n)
    {
        if (slots.size() < n)
            grow(n);
    }

    // Empties the map; the lists' storage is kept for later entries.
    void clear()
    {
        for (const std::size_t k : order) {
            slots[k].list.clear();
            slots[k].owner = nullptr;
        }
        order.clear();
        overflow.clear();
        overflowOrder.clear();
    }

private:
    template <class Map, class E>
    friend class Iterator;

    Entry entryAt(std::size_t at)
    {
        if (at < order.size())
            return Entry{slots[order[at]].owner, slots[order[at]].list};
        const HeTriangle* t = overflowOrder[at - order.size()];
        return Entry{t, overflow.find(t)->second};
    }
    ConstEntry entryAt(std::size_t at) const
    {
        if (at < order.size())
            return ConstEntry{slots[order[at]].owner, slots[order[at]].list};
        const HeTriangle* t = overflowOrder[at - order.size()];
        return ConstEntry{t, overflow.find(t)->second};
    }

    void grow(std::size_t n) { slots.resize(n); }

    // By triangle index: the triangle whose list the slot holds (null: none), and the list.
    struct Slot {
        const HeTriangle* owner = nullptr;
        List list;
    };
    std::vector<Slot> slots;
    std::vector<std::size_t> order;         // the indices with an entry, in creation order
    std::unordered_map<const HeTriangle*, List> overflow; // triangles another one's index holds
    std::vector<const HeTriangle*> overflowOrder;
};
