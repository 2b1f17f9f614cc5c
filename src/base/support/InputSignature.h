#pragma once
// The bytes of everything a computation read last time, to tell whether its inputs changed when
// they arrive through pointers that may stay the same while the data behind them changes (line
// sets in elements, records changed in place).  A pass adds the inputs in a fixed order; adding
// the same bytes again only compares them, so an unchanged pass copies nothing.  Counts belong in
// the signature before their arrays, so that different splits of the same bytes differ.
#include <cstddef>
#include <type_traits>
#include <vector>

class InputSignature {
public:
    // Starts a pass.
    void begin();
    // Adds bytes to the pass.
    void add(const void* data, std::size_t bytes);
    template <class T>
    void add(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        add(&value, sizeof(T));
    }
    // Adds a count and the values it counts (none when values is null).
    template <class T>
    void addArray(const T* values, std::ptrdiff_t count)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        const std::ptrdiff_t n = values && count > 0 ? count : 0;
        add(n);
        if (n > 0)
            add(values, std::size_t(n) * sizeof(T));
    }
    // Ends the pass: true when its bytes differ from the previous pass's (always after clear()
    // and on the first pass).
    bool end();
    // Forgets the stored bytes.
    void clear();

private:
    std::vector<unsigned char> bytes; // the stored pass
    std::size_t cursor = 0;          // bytes of the current pass so far
    bool differs = true;             // the current pass differs from the stored one so far
    bool stored = false;             // a pass has been stored
};
