#pragma once
// A map from the triangles of a half-edge model to lists (the stroke collider's cells), with the
// look-up of a hash map but without hashing: an entry is found through the triangle's `index`,
// and the pointer is compared, so triangles of another model sharing an index fall back to a
// hash map.  Entries iterate in the order they were created.  Cleared lists are kept, with their
// storage, for the next entries, so a map that is filled and cleared again and again (one
// stroke after another) stops allocating.
#include "base/halfedge/HeTriangle.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

template <class List>
class TriangleCellMap {
public:
    using value_type = std::pair<const HeTriangle*, List>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }

    iterator find(const HeTriangle* t)
    {
        const int e = entryOf(t);
        return e < 0 ? entries.end() : entries.begin() + e;
    }
    const_iterator find(const HeTriangle* t) const
    {
        const int e = entryOf(t);
        return e < 0 ? entries.end() : entries.begin() + e;
    }
    std::size_t count(const HeTriangle* t) const { return entryOf(t) < 0 ? 0 : 1; }

    // The triangle's list, created empty when the triangle has none.
    List& operator[](const HeTriangle* t)
    {
        const int e = entryOf(t);
        if (e >= 0)
            return entries[e].second;
        return create(t, nullptr);
    }

    // A new entry for a triangle that has none, taking over the given list.
    void emplace(const HeTriangle* t, List&& list) { create(t, &list); }

    // Room for entries of the triangles with indices below n, without moving entries as it fills.
    void reserve(std::size_t n)
    {
        entries.reserve(n);
        if (byIndex.size() < n)
            byIndex.resize(n, -1);
    }

    // Empties the map; the lists' storage is kept for later entries.
    void clear()
    {
        for (value_type& entry : entries) {
            const int i = entry.first->index;
            if (i >= 0 && std::size_t(i) < byIndex.size() && byIndex[i] >= 0 &&
                entries[byIndex[i]].first == entry.first)
                byIndex[i] = -1;
            if (spare.size() < maxSpare) {
                entry.second.clear();
                spare.push_back(std::move(entry.second));
            }
        }
        entries.clear();
        overflow.clear();
    }

private:
    int entryOf(const HeTriangle* t) const
    {
        const int i = t->index;
        if (i >= 0 && std::size_t(i) < byIndex.size()) {
            const int e = byIndex[i];
            if (e >= 0 && entries[e].first == t)
                return e;
        }
        if (overflow.empty())
            return -1;
        const auto it = overflow.find(t);
        return it == overflow.end() ? -1 : it->second;
    }

    List& create(const HeTriangle* t, List* from)
    {
        const int e = int(entries.size());
        if (from) {
            entries.emplace_back(t, std::move(*from));
        } else if (!spare.empty()) {
            entries.emplace_back(t, std::move(spare.back()));
            spare.pop_back();
        } else {
            entries.emplace_back(t, List());
        }
        const int i = t->index;
        if (i >= 0) {
            if (std::size_t(i) >= byIndex.size())
                byIndex.resize(std::size_t(i) + 1 + byIndex.size() / 2, -1);
            if (byIndex[i] < 0) {
                byIndex[i] = e;
                return entries.back().second;
            }
        }
        overflow[t] = e;
        return entries.back().second;
    }

    static constexpr std::size_t maxSpare = 4096; // lists kept for reuse at most

    std::vector<value_type> entries;
    std::vector<int> byIndex; // triangle index -> entry, -1 for none
    std::unordered_map<const HeTriangle*, int> overflow;
    std::vector<List> spare;
};
