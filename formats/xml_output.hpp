#pragma once
// What the GPX and KML writers share: the entries' texts in UTF-8, escaped for
// XML, and coordinates written so that they read back to the same float.

#include <string>
#include <string_view>

#include "core/state.hpp"

namespace wms {

// The first line of every XML file written.
inline constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Escapes text (UTF-8) for an element or an attribute value in double quotes.
// A character XML 1.0 cannot hold becomes a blank (tab, line break) or "?" (the
// other control characters, U+FFFE and U+FFFF); changed is then set.
std::string XmlEscaped(std::string_view text, bool& changed);
// The same, added to the end of out.
void AppendXmlEscaped(std::string& out, std::string_view text, bool& changed);

// The name (the identifier where the name is blank, as GPX and KML have no
// field for it) and the comment of an entry in UTF-8, escaped; changed when either
// had to be changed on the way (the writer then counts the entry in
// reporter.WriterChanges.changedTextEntries).
struct EntryXmlTexts {
    std::string name, comment;
    bool changed = false;
};
// With commentIsHtml (KML descriptions are HTML) a "<" or "&" in the comment
// that HTML would take for markup is written as its character reference, so the
// comment reads back as the same text.
EntryXmlTexts XmlTextsOf(const PoiEntry& entry, const std::string& codePage, bool commentIsHtml = false);
// The same into texts, whose strings keep their memory from one entry to the next.
void XmlTextsOf(const PoiEntry& entry, const std::string& codePage, bool commentIsHtml, EntryXmlTexts& texts);

// The shortest decimal text (no exponent) that reads back to the same float.
std::string DegreesText(float value);
// The same, added to the end of out.
void AppendDegreesText(std::string& out, float value);

}  // namespace wms
