#pragma once
// The messages of the last nvparse call and the null-terminated array of pointers to them that
// nvparse_get_errors hands out.
#include <cstdio>
#include <string>
#include <vector>

namespace kits::nvparse {

class ErrorList {
public:
    // Replaces the messages; an empty list leaves just the null pointer.
    void set(std::vector<std::string> messages);

    // The messages, ending with a null pointer; valid until the next set.
    char* const* pointers() const { return messagePointers.data(); }

    // Prints every message followed by a line end; nothing for a null stream.
    void print(FILE* stream) const;

private:
    std::vector<std::string> messages;
    std::vector<char*> messagePointers{nullptr};
};

} // namespace kits::nvparse
