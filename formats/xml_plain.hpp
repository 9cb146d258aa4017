#pragma once
// A fast reader for plain XML, the form nearly every GPX and KML file takes:
// UTF-8 (with or without a byte-order mark, an XML declaration naming no other
// encoding), elements with quoted attributes, text with the five predefined
// entities and character references, comments and CDATA sections, and no
// DOCTYPE or processing instruction. It reads a document held whole in memory in
// place, handing the same events expat hands for it (names with their prefix,
// attribute values normalised, line ends as LF; element names without their
// namespace prefix), at a fraction of the cost.
//
// The reader checks every byte as it goes and hands the events of an item (a
// tag, a run of text, a comment, a CDATA section) only once the item is found
// plain. The check is strict: a name that is not ASCII, an unusual declaration,
// an entity other than the predefined five, a tag, comment or CDATA section
// longer than 1 MiB, nesting deeper than 4096 elements, a tag with more than 32
// attributes, a byte that is not a character XML allows, or any malformation
// ends it there, and the caller hands the document to expat, which reads it (or
// refuses it) with its own messages, passing over the events already handed.
// So the fast reader never has to word an error, and a plain document is read
// in one pass.

#include <cstdint>
#include <string_view>

namespace wms {

class PlainXmlHandler {
public:
    virtual ~PlainXmlHandler() = default;
    // `at` points at the '<' of the tag (for an empty-element tag's end, just
    // after the tag, where expat places it).
    // name: without its prefix. attributes: name, value, name, value, ...,
    // nullptr (attribute names as written).
    virtual void start(const char* at, std::string_view name, const char** attributes) = 0;
    virtual void end(const char* at, std::string_view name) = 0;
    // A piece of the text inside the root element; only while wantsCharacters.
    virtual void characters(const char* at, std::string_view text) = 0;

    bool wantsCharacters = false;
    // Set by the handler to end reading after the current event.
    bool stopRequested = false;
};

// Whether the document is plain XML that ReadPlainXml reads exactly as expat
// would. Both need a NUL byte after the document's last byte (as a
// std::string's data has).
bool IsPlainXml(std::string_view document);

// How far ReadPlainXml read.
struct PlainXmlRead {
    bool plain = true;  // the whole document, or up to a stop the handler asked for
    // Otherwise: where the first item that is not plain begins. Every event
    // before it was handed over, and none after it; when emptyEndAtResume is set,
    // the last one was the end of an empty-element tag placed right there.
    const char* resumeAt = nullptr;
    bool emptyEndAtResume = false;
};

// Hands the document's events to the handler while it is plain, until its end
// or a stop.
PlainXmlRead ReadPlainXml(std::string_view document, PlainXmlHandler& handler);

// A place in a document as expat counts it: lines from 1 (LF, CR LF and a lone
// CR each end one), columns from 0 in characters.
struct XmlPlace {
    std::uint64_t line = 1;
    std::uint64_t column = 0;
    const char* at = nullptr;  // where the count stands
};

// The place of `at`, counted on from `from` when that lies before it
// (successive reports at later places count each byte once).
XmlPlace PlaceIn(std::string_view document, const char* at, XmlPlace from = {});

}  // namespace wms
