#pragma once
// Fixed-length text fields: N bytes, padded on the right with blanks.
//
// Every text the program keeps (names, comments, identifiers, paths) is held in
// one of these. Assigning a longer value cuts it at N; bytes are kept exactly as
// given, with no character-set conversion.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "toolkit/text.hpp"

namespace wms {

template <std::size_t N>
class FixedText {
public:
    static constexpr std::size_t kLength = N;

    FixedText() { clear(); }
    FixedText(std::string_view text) { assign(text); }  // NOLINT: implicit on purpose
    FixedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    void assign(std::string_view text) {
        const std::size_t n = std::min(text.size(), N);
        std::copy_n(text.data(), n, bytes_.begin());
        std::fill(bytes_.begin() + n, bytes_.end(), ' ');
    }
    void clear() { bytes_.fill(' '); }

    // The whole field, trailing blanks included.
    std::string_view view() const { return {bytes_.data(), N}; }
    // The field without its trailing blanks (leading blanks stay).
    std::string_view trimmed() const {
        return {bytes_.data(), detail::LengthBeforeRun(bytes_.data(), N, ' ')};
    }
    std::string str() const { return std::string(trimmed()); }
    bool isBlank() const { return trimmed().empty(); }

    char& operator[](std::size_t i) { return bytes_[i]; }
    char operator[](std::size_t i) const { return bytes_[i]; }
    char* data() { return bytes_.data(); }
    const char* data() const { return bytes_.data(); }
    static constexpr std::size_t size() { return N; }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.bytes_ == b.bytes_; }

private:
    std::array<char, N> bytes_;
};

}  // namespace wms
