/*
 * Checks and fits text from input files into the table's fields. The setters tell their caller of
 * a cut but count nothing themselves; a loss reaches the log only once it is added to an
 * InputLosses. CategoriseByFileName must run after the entries are appended, as it fills only
 * positions already in the table, and log prints the counts as they stand when it is called.
 */
#include "formats/utf8_input.hpp"

#include <filesystem>
#include <string>

#include "core/message_log.hpp"
#include "core/number_read.hpp"
#include "core/text_encoding.hpp"
#include "toolkit/text.hpp"

namespace wms {

std::optional<float> ReadDegrees(std::string_view text, Axis axis, bool& outOfRange) {
    outOfRange = false;
    text = Trim(text, kWhiteSpace);
    if (text.empty()) return std::nullopt;
    const std::optional<double> value = ParseDecimal(text);
    if (!value) return std::nullopt;
    const double limit = axis == Axis::Longitude ? 180.0 : 90.0;
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(*value >= -limit && *value <= limit)) {
        outOfRange = true;
        return std::nullopt;
    }
    // Narrowing after the check cannot leave the range, as 180 and 90 are exact in a float:
    // 179.99999999 becomes 180.
    return static_cast<float>(*value);
}

std::string_view DegreesRangeMessage(Axis axis) {
    return axis == Axis::Longitude ? "Longitude value out of range" : "Latitude value out of range";
}

std::string_view DegreesRangeHint(Axis axis) {
    return axis == Axis::Longitude ? "Valid range is -180 to 180" : "Valid range is -90 to 90";
}

bool SetUtf8Texts(PoiEntry& entry, std::string_view name, std::string_view comment) {
    const std::string_view keptName = CutUtf8(name, decltype(entry.name)::kLength);
    const std::string_view keptComment = CutUtf8(comment, decltype(entry.comment)::kLength);
    entry.name = keptName;
    entry.comment = keptComment;
    entry.textIsUtf8 = true;
    return keptName.size() < name.size() || keptComment.size() < comment.size();
}

bool SetSharedText(PoiTable& table, SharedText& field, std::string_view text) {
    const std::string_view trimmed = Trim(text, kWhiteSpace);
    const std::string_view kept = CutUtf8(trimmed, kSharedTextLength);
    field = table.share(kept);
    // Measured against the trimmed text, so dropping blanks alone does not count as a cut.
    return kept.size() < trimmed.size();
}

void CategoriseByFileName(PoiTable& table, std::int32_t after, const std::string& path, const std::string& codePage) {
    // Only the last extension goes: "cams.v2.csv" gives "cams.v2".
    std::string title = std::filesystem::path(path).stem().string();
    if (!IsUtf8(title)) title = CodePageToUtf8(title, codePage).text;
    SharedText category;
    SetSharedText(table, category, title);
    if (category.isUnset()) return;
    // Positions count from 1, so an `after` of 0 covers the whole table.
    for (std::int32_t i = after + 1; i <= table.PoiCount(); ++i) {
        PoiEntry& entry = table.Poi(i);
        if (entry.category.isUnset()) entry.category = category;
    }
}

void InputLosses::log(Reporter& reporter) const {
    // Indexed by InputLoss, so the order must match the enum; a missing text would compile and log
    // as empty.
    static const std::array<std::string, static_cast<std::size_t>(InputLoss::kCount)> kSaid = {
        "route and track points ignored",
        "waypoints without a position ignored",
        "placemarks without a point ignored",
        "records without a position ignored",
        "times outside the years " + std::to_string(kFirstTableYear) + " to " + std::to_string(kLastTableYear) +
            " left out",
        "times cut to whole seconds",
        "altitudes rounded to whole metres",
        "entries with a name or comment cut to 128 bytes",
        "entries with a category or symbol cut to 128 bytes",
    };
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        if (counts_[i] == 0) continue;
        reporter.log(std::to_string(counts_[i]) + " " + kSaid[i]);
        reporter.noteAltered();
    }
}

}  // namespace wms
