#pragma once
// The tokens of a program text, read on demand so that whatever follows a vertex program's END
// is never looked at, and the readers of numbers that every language shares.
#include "kits/nvparse/Token.h"

#include <cstddef>
#include <deque>

namespace kits::nvparse {

// "//" and "/* */" comments (RC1.0, TS1.0) or "#" comments (the vertex program languages).
enum class Comments { CStyle, Hash };

class Scanner {
public:
    // Reads text from offset start (just after the program header).
    Scanner(const char* text, std::size_t start, Comments comments);

    const Token& peek(std::size_t ahead = 0);
    Token take();

    // The token taken last (for errors about what should have followed it).
    const Token& previous() const { return last; }

    bool isSymbol(const char* symbol, std::size_t ahead = 0);
    bool isWord(const char* word, std::size_t ahead = 0);

    // Takes the symbol or reports that it should have followed the previous token.
    void expectAfter(const char* symbol);

    // Takes the symbol or reports the token found in its place.
    void expect(const char* symbol);

    // Takes a word or reports the token found in its place; what names the word expected.
    Token expectWord(const char* what);

private:
    Token scan();
    void skipSpaceAndComments();

    const char* text;
    std::size_t pos;
    int line = 1;
    int lastTokenLine = 1; // the header's line before the first token
    Comments comments;
    std::deque<Token> buffered;
    Token last;
};

// A number, with an optional leading minus sign.
float takeNumber(Scanner& in);

// A non-negative integer token no larger than limit.
int takeIndex(Scanner& in, int limit, const char* what);

// "(" n "," n ... ")" with count numbers.
void takeNumbers(Scanner& in, float* values, int count);

} // namespace kits::nvparse
