/*
 * Stores the last call's messages together with a parallel array of char pointers into them. set
 * rebuilds that array and ends it with a null pointer, giving a C-style list.
 */
#include "kits/nvparse/ErrorList.h"

#include <utility>

namespace kits::nvparse {

void ErrorList::set(std::vector<std::string> replacement)
{
    messages = std::move(replacement);
    messagePointers.clear();
    for (std::string& message : messages)
        messagePointers.push_back(&message[0]);
    messagePointers.push_back(nullptr);
}

void ErrorList::print(FILE* stream) const
{
    if (!stream)
        return;
    for (const std::string& message : messages)
        std::fprintf(stream, "%s\n", message.c_str());
    std::fflush(stream);
}

} // namespace kits::nvparse
