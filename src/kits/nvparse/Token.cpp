/*
 * Formats tokens for error messages: printable() keeps printable ASCII bytes and writes any other
 * byte as "\x" plus two lowercase hex digits (a newline becomes "\x0a"), quoted() cuts and quotes
 * a text, and failAt() prefixes the token's line and throws.
 */
#include "kits/nvparse/Token.h"

namespace kits::nvparse {

std::string printable(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            result += c;
        } else {
            result += "\\x";
            result += digits[byte >> 4];
            result += digits[byte & 0xf];
        }
    }
    return result;
}

std::string quoted(const std::string& text)
{
    // The cut comes before escaping, so a 50-byte text keeps its first 40 bytes plus "...", and
    // escaped bytes can still lengthen the result.
    return "\"" + printable(text.size() > 40 ? text.substr(0, 40) + "..." : text) + "\"";
}

std::string quoted(const Token& token)
{
    if (token.kind == Token::End)
        return "end of text";
    return quoted(token.text);
}

void failAt(const Token& token, const std::string& message)
{
    throw ParseError{"line " + std::to_string(token.line) + ": " + message};
}

} // namespace kits::nvparse
