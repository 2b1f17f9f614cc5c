#pragma once
// A token of a program text and the messages about one: every message starts with the token's
// line and quotes it.  Parsing stops at the first error, thrown as a ParseError.
#include <cstddef>
#include <string>

namespace kits::nvparse {

struct Token {
    enum Kind { Word, Number, Symbol, End };
    Kind kind = End;
    std::string text;
    int line = 1;
    std::size_t offset = 0; // in the whole text
    std::size_t length = 0;
};

struct ParseError {
    std::string message;
};

// The text as a message may show it: a byte outside printable ASCII (a control character, a
// part of a multi-byte character) becomes "\xHH", so that nothing invisible is printed.
std::string printable(const std::string& text);

// A text quoted for a message, cut after 40 characters.
std::string quoted(const std::string& text);

// The token's text quoted, or "end of text".
std::string quoted(const Token& token);

// Throws "line <token's line>: <message>".
[[noreturn]] void failAt(const Token& token, const std::string& message);

} // namespace kits::nvparse
