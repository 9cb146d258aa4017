#pragma once
// XML input for the GPX and KML readers.
//
// A file of up to 256 MiB is read whole; when it is plain XML (formats/xml_plain.hpp,
// nearly every GPX and KML file) a fast reader hands its events in place. Where
// a document stops being plain, expat reads it from its start and hands on its
// events from that place. A longer document is fed to expat in pieces, so no
// more than one piece (and the unfinished item expat keeps) is held at a time.
// Both hand the same events at the same places. Element names reach the
// reader without their namespace prefix. A document is never allowed to reach
// outside itself: no external entity or DTD is loaded, and a document whose
// DOCTYPE declares entities is refused before any of them is used (which also
// stops "billion laughs" documents at once). An entity used but not declared is refused as
// malformed, also in a document whose DOCTYPE names a DTD elsewhere (where expat
// itself would pass over it, even dropping it from an attribute value). One tag,
// comment or declaration is held whole until its end: up to 16 MB, read in time
// in step with its length; a longer one is refused. A file in an 8-bit encoding
// other than UTF-8, UTF-16, ISO-8859-1 or US-ASCII is decoded through iconv by
// the name its XML declaration gives. Malformed XML is a data error naming the
// line, the column and expat's reason.

#include <string>
#include <string_view>

#include "core/failure.hpp"
#include "core/file_io.hpp"

namespace wms {

// What a reader does with the document's events.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // attributes: name, value, name, value, ..., nullptr (names without prefix).
    virtual void startElement(std::string_view name, const char** attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void characters(std::string_view text) = 0;
    // After the whole document was read without an error or a stop.
    virtual void endDocument() {}
};

// The value of an attribute (by name without prefix), or nullptr.
const char* XmlAttribute(const char** attributes, std::string_view name);

class XmlInput {
public:
    // fileKind names what is being read in reports, e.g. "a GPX file".
    XmlInput(InputFile& in, XmlHandler& handler, std::string_view fileKind);
    ~XmlInput();
    XmlInput(const XmlInput&) = delete;
    XmlInput& operator=(const XmlInput&) = delete;

    // Reads the input to the end, or until a report or a stop. An empty
    // file (nothing but white space) gives no events and no message.
    void run();

    // Ends reading after the current event (the handler has reported why).
    void stop();
    // Whether the handler is given the text between elements: only while it is
    // inside an element whose text it keeps (expat need not hand over the rest).
    void wantCharacters(bool wanted);
    // A data error at the current position: the message is followed by the line
    // and column, the record shows the line of the file being read.
    void reportDataError(DataErrorMode mode, std::string_view message, std::string_view hint);
    // The current position as reports name it: "line L, column C".
    std::string place();

    // Reads every document with expat, to compare the fast reader with it.
    void readWithExpatOnly();

    struct Impl;

private:
    Impl* impl_;
};

// An element's text as one line of at most `limit` bytes: leading and trailing
// white space is dropped, a run of white space that holds a line break or a tab
// becomes one blank (so does every run when foldBlanks is set, as in HTML), and a
// longer text is cut without splitting a UTF-8 character.
class LineText {
public:
    explicit LineText(std::size_t limit, bool foldBlanks = false) : limit_(limit), foldBlanks_(foldBlanks) {}
    void clear();
    void append(std::string_view text);
    void append(char c);
    std::string_view text() const;
    // Whether the text was longer than the limit.
    bool cut() const { return text_.size() > limit_; }
    bool empty() const { return text_.empty(); }

private:
    std::size_t limit_;
    bool foldBlanks_;
    std::string text_;
    std::size_t pendingBlanks_ = 0;  // white space seen since the last other character
    bool pendingBreak_ = false;      // ... holding a line break or a tab
};

}  // namespace wms
