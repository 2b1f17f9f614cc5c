/*
 * Turns a NUL-terminated program text into tokens on demand and supplies the number readers the
 * languages share. peek fills a deque of lookahead tokens by calling scan as far as asked, and
 * take pops the front token and keeps it as the last one taken. scan first skips white space and
 * the comments of the chosen style, counting lines as it goes, then reads a word, a number or a
 * one-character symbol. takeNumber, takeIndex and takeNumbers build on peek and take and add range
 * checks.
 */
#include "kits/nvparse/Scanner.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

namespace kits::nvparse {

Scanner::Scanner(const char* text, std::size_t start, Comments comments)
    : text(text), pos(start), comments(comments)
{
}

// Scans only as many tokens as ahead needs: ahead 1 needs two tokens in the buffer, so at most one
// new token is scanned per step past what is already held.
const Token& Scanner::peek(std::size_t ahead)
{
    while (buffered.size() <= ahead)
        buffered.push_back(scan());
    return buffered[ahead];
}

Token Scanner::take()
{
    // Makes sure the buffer holds a token before front() reads it.
    peek();
    Token token = buffered.front();
    buffered.pop_front();
    last = token;
    return token;
}

bool Scanner::isSymbol(const char* symbol, std::size_t ahead)
{
    const Token& t = peek(ahead);
    return t.kind == Token::Symbol && t.text == symbol;
}

bool Scanner::isWord(const char* word, std::size_t ahead)
{
    const Token& t = peek(ahead);
    return t.kind == Token::Word && t.text == word;
}

// Unlike expect, the error points at the token just taken, so a missing ";" after "nop()" is
// reported at the ")" even when the next token sits lines later or is the end.
void Scanner::expectAfter(const char* symbol)
{
    if (!isSymbol(symbol))
        failAt(last, std::string("expected \"") + symbol + "\" after " + quoted(last));
    take();
}

void Scanner::expect(const char* symbol)
{
    if (!isSymbol(symbol))
        failAt(peek(), std::string("expected \"") + symbol + "\", found " + quoted(peek()));
    take();
}

Token Scanner::expectWord(const char* what)
{
    if (peek().kind != Token::Word)
        failAt(peek(), std::string("expected ") + what + ", found " + quoted(peek()));
    return take();
}

Token Scanner::scan()
{
    skipSpaceAndComments();
    Token token;
    token.line = line;
    token.offset = pos;
    // The text must end with a NUL, and that NUL is the only end test.
    const char c = text[pos];
    if (c == '\0') {
        // The end of the text is reported where its last token stands.
        token.kind = Token::End;
        // A missing token at the end is then reported on the last token's line, not after any
        // trailing blank lines or comments.
        token.line = lastTokenLine;
        return token;
    }
    const auto isWordStart = [](char ch) {
        return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_';
    };
    const auto isWordPart = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
    };
    const auto isDigit = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); };
    if (isWordStart(c)) {
        token.kind = Token::Word;
        while (isWordPart(text[pos]))
            ++pos;
    } else if (isDigit(c) || (c == '.' && isDigit(text[pos + 1]))) {
        token.kind = Token::Number;
        while (isDigit(text[pos]))
            ++pos;
        if (text[pos] == '.') {
            ++pos;
            while (isDigit(text[pos]))
                ++pos;
        }
        // The exponent is taken only when digits follow: "2e-5" is one number, but in "2ex" the
        // number is "2" and "ex" is a word; pos += 2 passes "e" and the sign or first digit.
        if ((text[pos] == 'e' || text[pos] == 'E') &&
            (isDigit(text[pos + 1]) ||
             ((text[pos + 1] == '+' || text[pos + 1] == '-') && isDigit(text[pos + 2])))) {
            pos += 2;
            while (isDigit(text[pos]))
                ++pos;
        }
    } else if (std::strchr("(){}[],;=.*+-", c)) {
        token.kind = Token::Symbol;
        ++pos;
    } else {
        token.kind = Token::Symbol;
        token.text.assign(1, c);
        token.length = 1;
        failAt(token, "unexpected character " + quoted(token));
    }
    token.length = pos - token.offset;
    token.text.assign(text + token.offset, token.length);
    lastTokenLine = token.line;
    return token;
}

void Scanner::skipSpaceAndComments()
{
    for (;;) {
        const char c = text[pos];
        // A newline is handled before the general space test so the line count goes up for each
        // one.
        if (c == '\n') {
            ++line;
            ++pos;
        } else if (c != '\0' && std::isspace(static_cast<unsigned char>(c))) {
            ++pos;
        } else if ((comments == Comments::Hash && c == '#') ||
                   (comments == Comments::CStyle && c == '/' && text[pos + 1] == '/')) {
            while (text[pos] != '\0' && text[pos] != '\n')
                ++pos;
        } else if (comments == Comments::CStyle && c == '/' && text[pos + 1] == '*') {
            Token start;
            start.kind = Token::Symbol;
            start.text = "/*";
            start.line = line;
            pos += 2;
            while (text[pos] != '\0' && !(text[pos] == '*' && text[pos + 1] == '/')) {
                if (text[pos] == '\n')
                    ++line;
                ++pos;
            }
            if (text[pos] == '\0')
                failAt(start, "comment " + quoted(start) + " is not closed");
            pos += 2;
        } else {
            return;
        }
    }
}

// The minus is a separate symbol token, so "- 1" is read like "-1". A parsed value above 3.4e38,
// such as "1e39", is refused, keeping the result within float range.
float takeNumber(Scanner& in)
{
    bool negative = false;
    if (in.isSymbol("-")) {
        in.take();
        negative = true;
    }
    if (in.peek().kind != Token::Number)
        failAt(in.peek(), "expected a number, found " + quoted(in.peek()));
    const Token token = in.take();
    double value = 0.0;
    const char* first = token.text.data();
    const auto result = std::from_chars(first, first + token.text.size(), value);
    if (result.ec != std::errc() || result.ptr != first + token.text.size() ||
        !(value <= 3.4e38))
        failAt(token, "bad number " + quoted(token));
    return float(negative ? -value : value);
}

// Takes the token only once it is valid. from_chars into int stops at ".", so "1.5" or "2e3" fail
// the end-pointer test; with limit 3, "3" is accepted and "4" is refused.
int takeIndex(Scanner& in, int limit, const char* what)
{
    const Token& token = in.peek();
    if (token.kind != Token::Number)
        failAt(token, std::string("expected ") + what + ", found " + quoted(token));
    int value = -1;
    const char* first = token.text.data();
    const auto result = std::from_chars(first, first + token.text.size(), value);
    if (result.ec != std::errc() || result.ptr != first + token.text.size() || value > limit)
        failAt(token, std::string(what) + " " + quoted(token) + " out of range 0.." +
                          std::to_string(limit));
    in.take();
    return value;
}

// With count 3 this reads text such as "(1, -2, .5)" into values[0..2].
void takeNumbers(Scanner& in, float* values, int count)
{
    in.expect("(");
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            in.expect(",");
        values[i] = takeNumber(in);
    }
    in.expect(")");
}

} // namespace kits::nvparse
