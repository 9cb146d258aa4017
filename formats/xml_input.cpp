#include "formats/xml_input.hpp"

#include <expat.h>
#include <iconv.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/file_io.hpp"
#include "core/text_encoding.hpp"
#include "formats/data_error_report.hpp"
#include "formats/xml_plain.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

// Bytes handed to expat at a time.
constexpr std::size_t kPieceSize = 64 * 1024;
// The longest tag (with its attributes), comment or declaration read: expat
// holds one whole until its end, and nothing in a GPX or KML file needs more.
constexpr std::size_t kItemLimit = 16 * 1024 * 1024;
// A document up to this size is read whole, and read by the fast reader when
// it is plain XML; a larger one is streamed through expat.
constexpr std::size_t kWholeLimit = 256 * 1024 * 1024;
// How often (in elements) the fast reader looks for a cancel.
constexpr std::uint32_t kCancelCheckEvery = 4096;
// How much of the line around an error the report shows.
constexpr std::size_t kShownBefore = 100;
constexpr std::size_t kShownLine = 256;

// The name after its last colon (the prefix of a namespace), found in one pass.
std::string_view LocalName(const XML_Char* name) {
    const char* local = name;
    const char* end = name;
    for (; *end != '\0'; ++end) {
        if (*end == ':') local = end + 1;
    }
    return {local, static_cast<std::size_t>(end - local)};
}

bool IsXmlSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
}

// The ASCII characters an XML document needs must keep their ASCII bytes in any
// encoding expat accepts through an unknown-encoding handler.
bool KeepsAscii(const XML_Encoding& info) {
    for (int c = 0x20; c < 0x7F; ++c) {
        if (std::strchr("$@\\^`{}~", c) != nullptr) continue;
        if (info.map[c] != c) return false;
    }
    return info.map['\t'] == '\t' && info.map['\n'] == '\n' && info.map['\r'] == '\r';
}

// Decodes a single-byte encoding that expat does not know itself (windows-1252,
// ISO-8859-2, KOI8-R, ...) through iconv. Multibyte encodings are refused, and
// expat then reports the document's encoding as unknown.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    const iconv_t cd = iconv_open("UTF-32BE", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return XML_STATUS_ERROR;
    bool singleByte = true;
    for (int byte = 0; byte < 256 && singleByte; ++byte) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(byte);
        std::array<unsigned char, 16> out{};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t inLeft = 1, outLeft = out.size();
        const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const std::size_t written = out.size() - outLeft;
        if (result == static_cast<std::size_t>(-1) && errno == EINVAL) {
            singleByte = false;  // the first byte of a longer sequence
        } else if (result == static_cast<std::size_t>(-1) || written != 4) {
            info->map[byte] = -1;  // a byte the encoding does not define
        } else {
            info->map[byte] = (out[0] << 24) | (out[1] << 16) | (out[2] << 8) | out[3];
        }
    }
    iconv_close(cd);
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return singleByte && KeepsAscii(*info) ? XML_STATUS_OK : XML_STATUS_ERROR;
}

// The bytes of a document read whole, in pages of their own: grown without
// copying, always followed by a NUL byte, and from 256 KiB on in 2 MiB pages
// where the system gives them (first touches of ordinary pages cost one page
// fault each 4 KiB, which on virtual machines costs more than reading the bytes;
// a small document's pages are taken at once).
class WholeDocument {
public:
    WholeDocument() = default;
    WholeDocument(const WholeDocument&) = delete;
    WholeDocument& operator=(const WholeDocument&) = delete;
    ~WholeDocument() { release(); }

    std::string_view view() const { return {data_, size_}; }

    // Reads the input whole when it is at most kWholeLimit bytes; false (with
    // the bytes read so far held) when it is longer or a read failed.
    bool read(InputFile& in) {
        const std::uint64_t hint = in.sizeHint();
        if (hint >= kWholeLimit) return false;  // streamed from its start
        // One byte more than expected, so that the end shows without another read.
        std::size_t room = hint > 0 ? static_cast<std::size_t>(hint) + 1 : kPieceSize;
        for (;;) {
            reserve(room + 1);  // and the NUL after
            size_ += in.readText(data_ + size_, room - size_, true);  // expat decodes UTF-16, not UTF-32
            if (in.failed()) return false;
            if (size_ < room) return true;
            if (room > kWholeLimit) return false;
            room = std::min(room * 2, kWholeLimit + 1);
        }
    }

    void release() {
        if (data_ != nullptr) munmap(data_, capacity_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    void reserve(std::size_t bytes) {
        bytes = (bytes + kPage - 1) / kPage * kPage;
        if (bytes <= capacity_) return;
        if (data_ != nullptr) {
            void* grown = mremap(data_, capacity_, bytes, MREMAP_MAYMOVE);
            if (grown == MAP_FAILED) throw std::bad_alloc();
            data_ = static_cast<char*>(grown);
            capacity_ = bytes;
            return;
        }
        if (bytes < kHugePage / 8) {
            void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (pages == MAP_FAILED) throw std::bad_alloc();
            data_ = static_cast<char*>(pages);
            capacity_ = bytes;
            return;
        }
        // Whole huge pages on a huge page's boundary: a little more is mapped
        // and the ends outside it handed back.
        bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* pages = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(pages);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
        if (aligned > start) munmap(pages, aligned - start);
        if (const std::size_t after = kHugePage - (aligned - start); after > 0) {
            munmap(reinterpret_cast<void*>(aligned + bytes), after);
        }
        data_ = reinterpret_cast<char*>(aligned);
        capacity_ = bytes;
        ::madvise(data_, capacity_, MADV_HUGEPAGE);  // a hint; ordinary pages work the same
    }

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace

struct XmlInput::Impl final : PlainXmlHandler {
    InputFile& in;
    XmlHandler& handler;
    std::string fileKind;
    XML_Parser parser = nullptr;
    bool stopped = false;         // by the handler, after its own report
    bool refusedEntities = false; // the DOCTYPE declared an entity
    bool entitiesUnchecked = false;  // a DTD outside the document could declare entities
    bool checkingTag = false;        // Default is given the start tag being read
    // The document read whole (when it is not too long), and while the fast
    // reader reads it, where its current event begins.
    WholeDocument whole;
    std::string_view document;
    bool plain = false;
    bool expatOnly = false;
    const char* eventAt = nullptr;
    XmlPlace place;                  // the place last counted
    // When the fast reader handed over the events of the start of a document
    // that turned out not to be plain, expat reads it all again and passes
    // over its events before this byte (and the end of an empty-element tag
    // placed right there, when the fast reader handed that too).
    XML_Index resumeAt = 0;
    bool resumeAfterEmptyEnd = false;
    bool passingOver = false;
    std::uint32_t untilCancelCheck = kCancelCheckEvery;

    Impl(InputFile& file, XmlHandler& h, std::string_view kind) : in(file), handler(h), fileKind(kind) {}

    std::string position() {
        std::uint64_t line = 0, column = 0;
        if (plain) {
            place = PlaceIn(document, eventAt, place);
            line = place.line;
            column = place.column;
        } else {
            line = XML_GetCurrentLineNumber(parser);
            column = XML_GetCurrentColumnNumber(parser);
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column + 1);
    }

    // The line of the file at the current position, as far as the buffer
    // holds it (expat holds the current piece and some bytes before it).
    std::string currentLine() const {
        if (plain) return LineAround(document, static_cast<std::size_t>(eventAt - document.data()));
        int offset = 0, size = 0;
        const char* context = XML_GetInputContext(parser, &offset, &size);
        if (context == nullptr || offset < 0 || offset > size) return {};
        return LineAround({context, static_cast<std::size_t>(size)}, static_cast<std::size_t>(offset));
    }

    static std::string LineAround(std::string_view buffer, std::size_t at) {
        std::size_t begin = buffer.find_last_of("\r\n", at == 0 ? 0 : at - 1);
        begin = (begin == std::string_view::npos || at == 0) ? 0 : begin + 1;
        if (at - begin > kShownBefore) begin = at - kShownBefore;
        std::size_t end = buffer.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = buffer.size();
        std::string_view line = buffer.substr(begin, end - begin);
        line = TrimLeft(line, kWhiteSpace);
        return std::string(CutUtf8(line, kShownLine));
    }

    void report(DataErrorMode mode, std::string_view message, std::string_view hint) {
        std::string text(message);
        text += " at " + position();
        DataErrorReport(in.reporter(), mode, text, hint, currentLine());
    }

    void stopParser() {
        stopped = true;
        stopRequested = true;
        if (!plain) XML_StopParser(parser, XML_FALSE);
    }

    // The fast reader's events.
    void start(const char* at, std::string_view name, const char** attributes) override {
        eventAt = at;
        if (--untilCancelCheck == 0) {
            untilCancelCheck = kCancelCheckEvery;
            if (in.checkCancelled()) return stopParser();
        }
        handler.startElement(name, attributes);
    }
    void end(const char* at, std::string_view name) override {
        eventAt = at;
        handler.endElement(name);
    }
    void characters(const char* at, std::string_view text) override {
        eventAt = at;
        handler.characters(text);
    }

    // Whether expat's current event was handed over by the fast reader already.
    bool handedAlready(bool end) {
        const XML_Index at = XML_GetCurrentByteIndex(parser);
        if (at < resumeAt) return true;
        if (at == resumeAt && end && resumeAfterEmptyEnd) {
            resumeAfterEmptyEnd = false;
            return true;
        }
        passingOver = false;
        return false;
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<Impl*>(data);
        if (self->passingOver && self->handedAlready(false)) return;
        if (self->entitiesUnchecked) {
            // The tag as written goes to Default, which looks for an entity
            // that expat dropped from an attribute value.
            self->checkingTag = true;
            XML_DefaultCurrent(self->parser);
            self->checkingTag = false;
            if (self->stopped) return;
        }
        self->handler.startElement(LocalName(name), attributes);
    }
    static void XMLCALL End(void* data, const XML_Char* name) {
        auto* self = static_cast<Impl*>(data);
        if (self->passingOver && self->handedAlready(true)) return;
        self->handler.endElement(LocalName(name));
    }
    static void XMLCALL Characters(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<Impl*>(data);
        if (self->passingOver && self->handedAlready(false)) return;
        self->handler.characters({text, static_cast<std::size_t>(length)});
    }
    // Any entity declaration ends reading: nothing a document declares is expanded.
    static void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                          const XML_Char*, const XML_Char*, const XML_Char*) {
        auto* self = static_cast<Impl*>(data);
        if (self->refusedEntities || self->stopped) return;
        self->refusedEntities = true;
        self->report(DataErrorMode::Reading, "Entity declarations are not accepted", self->fileKind);
        self->stopParser();
    }

    // A document with a DTD outside itself (which is never read) may use
    // entities that DTD would declare: expat then passes over an entity it
    // cannot resolve instead of refusing it. Such an entity is refused here, as
    // it is in a document without one.
    static int XMLCALL NotStandalone(void* data) {
        auto* self = static_cast<Impl*>(data);
        self->entitiesUnchecked = true;
        XML_SetDefaultHandlerExpand(self->parser, Default);
        return XML_STATUS_OK;
    }
    static void XMLCALL Skipped(void* data, const XML_Char* name, int isParameterEntity) {
        static_cast<Impl*>(data)->refuseEntity((isParameterEntity != 0 ? "%" : "&") + std::string(name) + ";");
    }
    static void XMLCALL Default(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<Impl*>(data);
        if (!self->checkingTag) return;
        // The tag as written: every reference in it must be a character
        // reference or one of the entities XML itself defines.
        const std::string_view tag(text, static_cast<std::size_t>(length));
        for (std::size_t at = tag.find('&'); at != std::string_view::npos; at = tag.find('&', at + 1)) {
            const std::size_t end = tag.find(';', at);
            const std::string_view reference = tag.substr(at, end == std::string_view::npos ? end : end + 1 - at);
            if (reference.starts_with("&#")) continue;
            if (reference == "&amp;" || reference == "&lt;" || reference == "&gt;" || reference == "&quot;" ||
                reference == "&apos;") {
                continue;
            }
            return self->refuseEntity(std::string(reference));
        }
    }
    void refuseEntity(const std::string& reference) {
        if (stopped) return;
        report(DataErrorMode::Reading, "Malformed XML: undefined entity " + reference, fileKind);
        stopParser();
    }

    void reportParseError() {
        const std::string reason = XML_ErrorString(XML_GetErrorCode(parser));
        report(DataErrorMode::Reading, "Malformed XML: " + reason, fileKind);
    }
};

XmlInput::XmlInput(InputFile& in, XmlHandler& handler, std::string_view fileKind)
    : impl_(new Impl(in, handler, fileKind)) {
    impl_->parser = XML_ParserCreate(nullptr);
    XML_SetUserData(impl_->parser, impl_);
    XML_SetElementHandler(impl_->parser, Impl::Start, Impl::End);
    XML_SetEntityDeclHandler(impl_->parser, Impl::EntityDeclaration);
    XML_SetUnknownEncodingHandler(impl_->parser, UnknownEncoding, nullptr);
    XML_SetNotStandaloneHandler(impl_->parser, Impl::NotStandalone);
    XML_SetSkippedEntityHandler(impl_->parser, Impl::Skipped);
    // The external DTD subset and parameter entities are never read.
    XML_SetParamEntityParsing(impl_->parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlInput::~XmlInput() {
    if (impl_->parser != nullptr) XML_ParserFree(impl_->parser);
    delete impl_;
}

void XmlInput::stop() { impl_->stopParser(); }

void XmlInput::wantCharacters(bool wanted) {
    impl_->wantsCharacters = wanted;
    XML_SetCharacterDataHandler(impl_->parser, wanted ? Impl::Characters : nullptr);
}

void XmlInput::reportDataError(DataErrorMode mode, std::string_view message, std::string_view hint) {
    impl_->report(mode, message, hint);
}

std::string XmlInput::place() { return impl_->position(); }

void XmlInput::readWithExpatOnly() { impl_->expatOnly = true; }

void XmlInput::run() {
    if (impl_->parser == nullptr) throw std::bad_alloc();
    InputFile& in = impl_->in;
    if (!in.open()) return;
    // Read whole (or taken as held in memory), a plain document is read by the
    // fast reader; any other (or one too long to hold) goes to expat, from the
    // bytes already read on.
    std::string_view& document = impl_->document;
    const std::string* held = in.takeHeldText(true);  // expat decodes UTF-16, not UTF-32
    const bool whole = held != nullptr || (!in.failed() && impl_->whole.read(in));
    if (in.failed()) return;
    document = held != nullptr ? std::string_view(*held) : impl_->whole.view();
    if (whole && document.find_first_not_of(" \t\r\n\xEF\xBB\xBF") == std::string_view::npos) return;  // an empty file
    if (whole && !impl_->expatOnly) {
        impl_->plain = true;
        const PlainXmlRead read = ReadPlainXml(document, *impl_);
        if (read.plain) {
            if (!impl_->stopped) impl_->handler.endDocument();
            return;
        }
        impl_->plain = false;
        impl_->resumeAt = static_cast<XML_Index>(read.resumeAt - document.data());
        impl_->resumeAfterEmptyEnd = read.emptyEndAtResume;
        impl_->passingOver = impl_->resumeAt > 0 || impl_->resumeAfterEmptyEnd;
    }
    bool content = false;  // anything but white space and a byte-order mark seen
    std::uint64_t fed = 0;
    std::size_t pieceSize = kPieceSize;
    std::size_t handedOn = 0;  // of the bytes read whole
    for (;;) {
        void* buffer = XML_GetBuffer(impl_->parser, static_cast<int>(pieceSize));
        if (buffer == nullptr) throw std::bad_alloc();
        std::size_t got = 0;
        if (handedOn < document.size()) {
            got = std::min(pieceSize, document.size() - handedOn);
            std::memcpy(buffer, document.data() + handedOn, got);
            handedOn += got;
            if (handedOn == document.size() && !whole) {
                impl_->whole.release();  // its bytes are in expat's hands now
                document = {};
                handedOn = 0;
            }
        } else if (!whole) {
            got = in.readText(buffer, pieceSize, true);
            if (in.failed()) return;
        }
        const std::string_view piece(static_cast<const char*>(buffer), got);
        if (!content) {
            content = piece.find_first_not_of(" \t\r\n\xEF\xBB\xBF") != std::string_view::npos;
        }
        const bool last = got == 0;
        if (last && !content) return;  // an empty file
        if (XML_ParseBuffer(impl_->parser, static_cast<int>(got), last) != XML_STATUS_OK) {
            if (!impl_->stopped) impl_->reportParseError();
            return;
        }
        if (last) break;
        // expat reads an unfinished item again from its start with every piece:
        // a piece as long as what is held keeps that work in step with the file.
        fed += got;
        const XML_Index parsed = XML_GetCurrentByteIndex(impl_->parser);
        const std::uint64_t held = parsed >= 0 ? fed - static_cast<std::uint64_t>(parsed) : 0;
        if (held > kItemLimit) {
            impl_->report(DataErrorMode::Reading, "XML tag, comment or declaration longer than 16 MB", impl_->fileKind);
            return;
        }
        // Never more than one byte past the limit: an item is refused at once.
        pieceSize = std::min(std::max(kPieceSize, static_cast<std::size_t>(held)),
                             kItemLimit + 1 - static_cast<std::size_t>(held));
    }
    impl_->handler.endDocument();
}

const char* XmlAttribute(const char** attributes, std::string_view name) {
    for (const char** a = attributes; a != nullptr && *a != nullptr; a += 2) {
        if (LocalName(a[0]) == name) return a[1];
    }
    return nullptr;
}

void LineText::clear() {
    text_.clear();
    pendingBlanks_ = 0;
    pendingBreak_ = false;
}

void LineText::append(char c) {
    if (IsXmlSpace(c)) {
        if (text_.empty()) return;  // leading white space
        if (pendingBlanks_ <= limit_) ++pendingBlanks_;
        pendingBreak_ = pendingBreak_ || c != ' ' || foldBlanks_;
        return;
    }
    if (cut()) return;  // one byte past the limit is enough to know
    if (pendingBlanks_ > 0) {
        text_.append(pendingBreak_ ? 1 : pendingBlanks_, ' ');
        pendingBlanks_ = 0;
        pendingBreak_ = false;
        if (cut()) return;
    }
    text_ += c;
}

void LineText::append(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        if (IsXmlSpace(*p)) {
            // White space is counted (leading white space dropped) and written
            // only before a character that follows it.
            if (!text_.empty()) {
                if (pendingBlanks_ <= limit_) ++pendingBlanks_;
                pendingBreak_ = pendingBreak_ || *p != ' ' || foldBlanks_;
            }
            ++p;
            continue;
        }
        const char* run = p;
        while (p != end && !IsXmlSpace(*p)) ++p;
        // A run of other characters goes in whole, after the blank before it,
        // as far as one byte past the limit (enough to know the text was cut).
        if (cut()) return;
        if (pendingBlanks_ > 0) {
            text_.append(pendingBreak_ ? 1 : pendingBlanks_, ' ');
            pendingBlanks_ = 0;
            pendingBreak_ = false;
        }
        const std::size_t room = limit_ + 1 > text_.size() ? limit_ + 1 - text_.size() : 0;
        text_.append(run, std::min(static_cast<std::size_t>(p - run), room));
    }
}

std::string_view LineText::text() const {
    std::string_view text = CutUtf8(text_, limit_);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace wms
