#pragma once

// The small text operations every layer uses: trimming, blank tests and ASCII
// case. "Blank" is the space character only: the fixed fields of our 8-bit
// formats pad with spaces, and a tab or line end inside them is data. The XML
// and CSV readers trim kWhiteSpace instead, the four characters those formats
// treat as space.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace wms {

inline constexpr std::string_view kBlank = " ";
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

namespace detail {

constexpr bool OneOf(char c, std::string_view set) {
    for (const char s : set) {
        if (c == s) return true;
    }
    return false;
}

// The length of data[0, n) without the run of c at its end, eight bytes at a
// time: fixed fields and padded lines end in long runs of blanks.
inline std::size_t LengthBeforeRun(const char* data, std::size_t n, char c) {
    const std::uint64_t run = 0x0101010101010101ull * static_cast<unsigned char>(c);
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, data + n - 8, 8);
        if (word != run) break;
        n -= 8;
    }
    while (n > 0 && data[n - 1] == c) --n;
    return n;
}

}  // namespace detail

// True when the text holds nothing but the given characters (or nothing at all).
constexpr bool IsBlank(std::string_view text, std::string_view blanks = kBlank) {
    for (const char c : text) {
        if (!detail::OneOf(c, blanks)) return false;
    }
    return true;
}

// The text without the given characters at its start.
constexpr std::string_view TrimLeft(std::string_view text, std::string_view blanks = kBlank) {
    std::size_t first = 0;
    while (first < text.size() && detail::OneOf(text[first], blanks)) ++first;
    return first == text.size() ? std::string_view{} : text.substr(first);
}

// The text without the given characters at its end.
constexpr std::string_view TrimRight(std::string_view text, std::string_view blanks = kBlank) {
    std::size_t n = text.size();
    if (!std::is_constant_evaluated() && blanks.size() == 1) n = detail::LengthBeforeRun(text.data(), n, blanks[0]);
    while (n > 0 && detail::OneOf(text[n - 1], blanks)) --n;
    return n == 0 ? std::string_view{} : text.substr(0, n);
}

// The text without the given characters at either end.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks = kBlank) {
    return TrimRight(TrimLeft(text, blanks), blanks);
}

// A to Z become a to z (and back); no other byte changes, so UTF-8 and the
// 8-bit code pages pass through untouched.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string LowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = AsciiLower(c);
    return result;
}

inline std::string CapitalCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = AsciiUpper(c);
    return result;
}

// A name as a key for comparing names loosely: ASCII case folded to lower case
// and the given characters left out ("UTF-8" and "utf8" give the same key with
// dropped "-_"; "Short Name" and "shortname" with dropped " \t").
inline std::string FoldedKey(std::string_view name, std::string_view dropped) {
    std::string key;
    key.reserve(name.size());
    for (const char c : name) {
        if (dropped.find(c) == std::string_view::npos) key += AsciiLower(c);
    }
    return key;
}

}  // namespace wms
