#pragma once
// Texts the readers of the 8-bit formats cut to the table's fields. A cut is a
// change on the way: the entries whose texts were cut are counted by kind and
// said in one log line a kind once the file is read, and the run is marked
// noted as a change with the Reporter (the converter then ends with status 4).

#include <array>
#include <cstddef>
#include <string_view>

#include "core/fixed_text.hpp"
#include "core/reporter.hpp"
#include "toolkit/text.hpp"

namespace wms {

// The kinds of text a reader cuts, each with its own log line.
enum class CutText {
    NameOrComment,  // "N entries with a name or comment cut to 128 bytes"
    Ident,          // "N entries with an identifier cut to 10 characters"
    Description,    // "N entries with a description cut to 39 characters" (MapSource text)
    DateOrTime,     // "N entries with a date or time cut to its field" (waypoint files)
    kCount
};

class TextCuts {
public:
    // Sets the field to text, cut to the field's length, and notes the entry
    // when anything but blanks (the fields' padding) was cut off.
    template <std::size_t N>
    void set(FixedText<N>& field, std::string_view text, CutText kind) {
        set(field, text, N, kind);
    }
    // The same for a text the reader keeps fewer characters of than the field holds.
    template <std::size_t N>
    void set(FixedText<N>& field, std::string_view text, std::size_t kept, CutText kind) {
        kept = kept < N ? kept : N;
        field = text.substr(0, kept);
        if (TrimRight(text).size() > kept) note(kind, kept);
    }
    // Ends the entry: each kind is counted once an entry.
    void endEntry();
    // Logs one line for each kind with entries cut.
    void log(Reporter& reporter) const;

private:
    void note(CutText kind, std::size_t kept);
    static constexpr std::size_t kKinds = static_cast<std::size_t>(CutText::kCount);
    std::array<bool, kKinds> cutNow_{};
    std::array<int, kKinds> entries_{};
    std::array<std::size_t, kKinds> kept_{};  // the longest a text of the kind is kept, for the log
};

}  // namespace wms
