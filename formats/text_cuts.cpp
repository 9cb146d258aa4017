#include "formats/text_cuts.hpp"

#include <string>

#include "core/message_log.hpp"
#include "core/state.hpp"

namespace wms {

namespace {

std::string CutLine(CutText kind, std::size_t kept) {
    const std::string length = std::to_string(kept);
    switch (kind) {
        case CutText::NameOrComment: return "a name or comment cut to " + length + " bytes";
        case CutText::Ident: return "an identifier cut to " + length + " characters";
        case CutText::Description: return "a description cut to " + length + " characters";
        case CutText::DateOrTime:
        case CutText::kCount: break;
    }
    return "a date or time cut to its field";
}

}  // namespace

void TextCuts::note(CutText kind, std::size_t kept) {
    const auto k = static_cast<std::size_t>(kind);
    cutNow_[k] = true;
    if (kept > kept_[k]) kept_[k] = kept;
}

void TextCuts::endEntry() {
    for (std::size_t k = 0; k < cutNow_.size(); ++k) {
        if (cutNow_[k]) ++entries_[k];
        cutNow_[k] = false;
    }
}

void TextCuts::log(Reporter& reporter) const {
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (entries_[k] == 0) continue;
        reporter.log(std::to_string(entries_[k]) + " entries with " + CutLine(static_cast<CutText>(k), kept_[k]));
        reporter.noteAltered();
    }
}

}  // namespace wms
