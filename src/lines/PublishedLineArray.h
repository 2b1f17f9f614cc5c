#pragma once
// An array that a line node hands to an element (its count and values), kept unchanged for as
// long as that element may still be read, however often the node runs in one traversal.
//
// A node reached twice in one traversal (DEF and USE) finds, the second time, the elements
// pointing into what it published the first time; and where the second use stands inside a
// separator, the first use's arrays are in force again once the separator ends.  So the next
// values are gathered in an array apart from every published one that may still be read, and
// published arrays are never written.  An array published at state depth d may be read until the
// traversal pops below d, that is at the latest until the node publishes again at depth d or
// above: then it is released.  So at most one array per depth is kept, and one more to gather in.
#include <Inventor/misc/SoState.h>

#include <cstdint>
#include <utility>
#include <vector>

template <class T>
class PublishedLineArray {
public:
    // The array to gather the next values in, emptied.  It is none of the published arrays.
    std::vector<T>& gather()
    {
        next.clear();
        return next;
    }
    // The array being gathered, as it stands.
    std::vector<T>& gathering() { return next; }
    const std::vector<T>& gathering() const { return next; }

    // Publishes the gathered array for an element set at the state's current depth.  Returns its
    // values, null when there are none; they stay as they are while that element may be read.
    const T* publish(const SoState* state)
    {
        const int depth = state->getDepth();
        Kept published{depth, std::move(next)};
        next = std::vector<T>();
        // Published here or deeper: popped, or replaced by the array published now.
        while (!kept.empty() && kept.back().depth >= depth) {
            if (kept.back().values.capacity() > next.capacity())
                next.swap(kept.back().values); // the largest one is gathered in next
            kept.pop_back();
        }
        kept.push_back(std::move(published));
        const std::vector<T>& values = kept.back().values;
        return values.empty() ? nullptr : values.data();
    }

    // The number of values published last.
    int32_t size() const { return kept.empty() ? 0 : int32_t(kept.back().values.size()); }

private:
    struct Kept {
        int depth;
        std::vector<T> values;
    };
    std::vector<Kept> kept; // by increasing depth
    std::vector<T> next;
};
