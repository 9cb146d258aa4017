/*
 * Translates between the bytes of a Garmin POI file and lists of Poi values, and turns Windows BMP
 * icons into the bitmap form such a file holds. Decoding walks a tree of records: first the two
 * headers, because they fix the code page texts are converted from, then the groups, whose POIs
 * wait until the group's categories are known. Encoding takes two passes: texts, numbers and ids
 * are prepared first, then the records are written and their sizes filled in as they close. Both
 * directions share the little-endian helpers and the layout constants. Problems come back in the
 * result, as one error that stops the work or as sentences on what was changed.
 */
#include "formats/gpi_codec.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>

#include "core/text_encoding.hpp"
#include "toolkit/text.hpp"

namespace wms::gpi {

namespace {

// ---------------------------------------------------------------- layout

// Record types.
constexpr std::uint16_t kFileHeader = 0;
constexpr std::uint16_t kPoiHeader = 1;
constexpr std::uint16_t kPoiType = 2;
constexpr std::uint16_t kAlert = 3;
constexpr std::uint16_t kBitmapReference = 4;
constexpr std::uint16_t kBitmapType = 5;
constexpr std::uint16_t kCategoryReference = 6;
constexpr std::uint16_t kCategoryType = 7;
constexpr std::uint16_t kArea = 8;
constexpr std::uint16_t kGroup = 9;
constexpr std::uint16_t kComment = 10;
constexpr std::uint16_t kAddressType = 11;
constexpr std::uint16_t kContactType = 12;
constexpr std::uint16_t kDescription = 14;
constexpr std::uint16_t kSpeedCamera = 19;
constexpr std::uint16_t kEnd = 0xFFFF;

// The record header.
constexpr std::uint16_t kHasSubRecords = 0x8;
constexpr std::size_t kTypeOffset = 0;       // uint16
constexpr std::size_t kFlagsOffset = 2;      // uint16
constexpr std::size_t kSizeOffset = 4;       // uint32: bytes after the header
constexpr std::size_t kMainSizeOffset = 8;   // uint32: bytes of the main part, with kHasSubRecords
constexpr std::size_t kShortHeader = 8;
constexpr std::size_t kLongHeader = 12;
// The assertions in this section tie each offset to the field before it, so moving or widening one
// field without the others stops the build instead of shifting what is read.
static_assert(kFlagsOffset == kTypeOffset + 2 && kSizeOffset == kFlagsOffset + 2);
static_assert(kShortHeader == kSizeOffset + 4 && kMainSizeOffset == kShortHeader && kLongHeader == kMainSizeOffset + 4);

// File header (0), from the start of its main part.
constexpr std::string_view kFileMagic = "GRMREC";
constexpr std::string_view kVersion = "00";
constexpr std::size_t kFileVersionOffset = 6;     // 2 ASCII digits
constexpr std::size_t kCreatedOffset = 8;         // uint32
constexpr std::size_t kFileFlagsOffset = 12;      // uint8
constexpr std::size_t kScramblingOffset = 13;     // uint8
constexpr std::size_t kFileNameOffset = 14;       // short text
static_assert(kFileVersionOffset == kFileMagic.size() && kCreatedOffset == kFileVersionOffset + kVersion.size());
static_assert(kFileFlagsOffset == kCreatedOffset + 4 && kScramblingOffset == kFileFlagsOffset + 1);
static_assert(kFileNameOffset == kScramblingOffset + 1);
// Scrambled files (bit 2 of the flags, or a scrambling mode) are not read.
constexpr std::uint8_t kScrambledFlag = 0x4;

// POI header (1).
constexpr std::string_view kPoiMagic{"POI\0\0\0", 6};
constexpr std::size_t kPoiVersionOffset = 6;  // 2 ASCII digits
constexpr std::size_t kCodePageOffset = 8;    // uint16
constexpr std::size_t kPoiHeaderSize = 12;    // then uint16 flags
static_assert(kPoiVersionOffset == kPoiMagic.size() && kCodePageOffset == kPoiVersionOffset + kVersion.size());
static_assert(kPoiHeaderSize == kCodePageOffset + 2 + 2);
// Windows' own number for UTF-8. It lies outside the 125x range, so both code page functions below
// treat it as a separate case.
constexpr std::uint16_t kUtf8CodePage = 65001;

// Area (8).
constexpr std::size_t kAreaBoundsSize = 16;  // int32 north, east, south, west
constexpr std::size_t kAreaMainSize = kAreaBoundsSize + 4 + 2 + 1;
static_assert(kAreaMainSize == 23);

// POI (2): latitude, longitude, a 16-bit count of bytes (the alert flag), the name.
constexpr std::size_t kPoiFixedSize = 4 + 4 + 2;
// Alert (3). What the four bytes after the speed mean is not known; they are
// written as the files in wide use on devices have them, and the kind, sounds
// and sound source likewise.
constexpr std::size_t kAlertSize = 12;
constexpr std::array<unsigned char, 4> kAlertUninterpreted = {0x00, 0x01, 0x10, 0x00};
constexpr unsigned char kAlertOn = 1;
constexpr unsigned char kAlertKind = 1;
constexpr unsigned char kProximitySound = 4;
constexpr unsigned char kSpeedSound = 5;
constexpr unsigned char kBuiltInSound = 0x10;
static_assert(2 + 2 + kAlertUninterpreted.size() + 4 == kAlertSize);

// Bitmap (5).
constexpr std::size_t kBitmapHeaderSize = 36;
constexpr std::uint32_t kBitmapConstant = 44;  // the fixed part and a record header
constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr std::uint32_t kTransparencyOn = 1;
constexpr std::size_t kPaletteEntries = 256;
// Six 16-bit fields and then six 32-bit ones, 12 + 24 = 36 bytes, in the order writeBitmap puts
// them out.
static_assert(kBitmapHeaderSize == 6 * 2 + 6 * 4 && kBitmapConstant == kBitmapHeaderSize + kShortHeader);

// Address (11) and contact (12) flags, in the order of their fields.
constexpr std::uint16_t kCity = 0x1, kCountry = 0x2, kState = 0x4, kPostalCode = 0x8, kStreet = 0x10,
                        kHouseNumber = 0x20;
// These bits must stay in step with the order of the list in writeContact, because
// writeFlaggedTexts derives a field's bit from its place in that list: kFax is third, so 1 << 2 =
// 0x4.
constexpr std::uint16_t kPhone = 0x1, kPhone2 = 0x2, kFax = 0x4, kEmail = 0x8, kWeb = 0x10;
// Description (14) flags.
constexpr std::uint8_t kTranslatedFollows = 0x1, kShortFollows = 0x2;

// Must be two bytes long: the decoder looks for the length of a text two bytes into its language
// entry.
constexpr std::string_view kLanguage = "EN";

// Positions: 2^31 units are 180 degrees.
constexpr double kUnitsPerDegree = 2147483648.0 / 180.0;
// The file header counts seconds from 1989-12-31 00:00 UTC.
constexpr std::int64_t kEpochOffset = 631065600;

// Sub-records nest a few levels deep (group, areas, POI, its fields); a file
// nested deeper than this is refused rather than followed down.
constexpr int kMaxDepth = 64;

// Little-endian, and without a bounds check: the caller must know that at + 1 is inside the bytes.
// The casts to unsigned char matter where char is signed, since a byte from 0x80 up would
// otherwise spread its sign over the result. E4 04 gives 0x04E4 = 1252.
std::uint16_t Get16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The upper half is widened to 32 bits before the shift, so a set top bit stays plain data.
// Callers that want a signed value, such as a coordinate, cast the result themselves.
std::uint32_t Get32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Get16(bytes, at)) | static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16;
}

// Takes 32 bits but keeps the lower 16 without a word, so a value must have been limited to 65535
// beforehand if its upper part matters.
void Put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

// Low half first, which together with Put16 gives the byte order Get32 expects: 0x01020304 becomes
// 04 03 02 01.
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Overwrites four bytes that are already there, unlike Put32, which appends. It fills in record
// sizes that were unknown when the header was written.
void Set32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string Offset(std::uint64_t offset) { return "byte offset " + std::to_string(offset); }

// "1 text", "2 texts".
std::string Counted(int count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// ---------------------------------------------------------------- texts

// iconv's name for a code page number of a POI header, or empty when iconv has
// none. 0 (no code page named) is read as Windows-1252, the usual one.
std::string CodePageName(std::uint16_t codePage) {
    if (codePage == kUtf8CodePage) return "UTF-8";
    if (codePage == 0) return "CP1252";
    // iconv implementations differ in the names they know, so both spellings are tried and the
    // first one that opens is used.
    for (const std::string& name : {"CP" + std::to_string(codePage), "WINDOWS-" + std::to_string(codePage)}) {
        if (TextConversion(name, "UTF-8").valid()) return name;
    }
    return {};
}

// The number a POI header names a code page by, for the ones the writer
// offers: the Windows code pages 1250 to 1258 and UTF-8. 0 for any other.
std::uint16_t CodePageNumber(std::string_view name) {
    // Compared in folded form, so that spellings of one name need no list of their own. What
    // follows the prefix must equal the number's text exactly: "cp1252" leaves "1252" and gives
    // 1252, while "cp01252" or "cp1252x" gives 0.
    const std::string key = FoldedKey(name, "-_ ");
    if (key == "utf8") return kUtf8CodePage;
    for (std::string_view prefix : {"windows", "cp"}) {
        if (!key.starts_with(prefix)) continue;
        const std::string_view digits = std::string_view(key).substr(prefix.size());
        for (std::uint16_t number = 1250; number <= 1258; ++number) {
            if (digits == std::to_string(number)) return number;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- decoding

// A record's place in the file.
struct Record {
    std::uint16_t type = 0;
    std::size_t start = 0;      // its header
    std::size_t mainBegin = 0;  // its main part
    // Equal to end for a record without the sub-record flag, so a loop over sub-records simply
    // finds none there.
    std::size_t mainEnd = 0;    // its sub-records from here
    // The first byte after the record, where its next sibling starts.
    std::size_t end = 0;
};

// A POI of the group being read, before its category is known: the category
// records follow the POIs in a group.
struct PendingPoi {
    Poi poi;
    // Empty when the POI has no category reference; readGroup then gives it the group's name, as
    // it does for an id that no category record defines.
    std::optional<std::uint16_t> categoryId;
};

// Reads one file in a single pass. Its methods return false as soon as something is wrong, with
// the error already stored, and each caller passes that false on, so nothing is read after the
// first failure. The object is used once, since run moves the result out.
class Decoder {
public:
    explicit Decoder(std::string_view bytes) : bytes_(bytes) {}

    Decoded run() {
        // The order matters: readHeaders creates the converter and sets next_, and readTopLevel
        // relies on both. The counts are turned into sentences afterwards even when reading
        // failed, so they describe what was read up to that point.
        if (readHeaders()) readTopLevel();
        if (multiLanguageTexts_ > 0) {
            result_.changes.push_back(Counted(multiLanguageTexts_, "text", "texts") +
                                      " in more than one language: only the first language was kept.");
        }
        if (undefinedBytes_ > 0) {
            result_.changes.push_back(Counted(undefinedBytes_, "text", "texts") +
                                      " with bytes the code page does not define: each such byte became \"?\".");
        }
        if (speedCameras_ > 0) {
            result_.changes.push_back(Counted(speedCameras_, "speed-camera record", "speed-camera records") +
                                      " left out: their layout is not known.");
        }
        return std::move(result_);
    }

private:
    // Returns false in every case so that callers can write "return fail(...)". The first error
    // stays: it was raised closest to the damaged bytes, and a later call does not replace it.
    bool fail(std::uint64_t offset, std::string message) {
        if (!result_.error) result_.error = Error{offset, std::move(message)};
        return false;
    }

    // Where a part ends: the file, or the record holding it.
    std::string endOf(std::size_t parentEnd) const {
        return parentEnd == bytes_.size() ? "the end of the file at " + Offset(parentEnd)
                                          : "the end of its parent record at " + Offset(parentEnd);
    }

    // Reads the header of the record at `at`, which must end by parentEnd.
    bool readRecord(std::size_t at, std::size_t parentEnd, Record& record) {
        // Needs at <= parentEnd, or the subtraction below would wrap round. On success the places
        // are ordered start < mainBegin <= mainEnd <= end <= parentEnd, and since a header takes
        // at least 8 bytes, a loop that steps from one end to the next record moves forward and
        // comes to a stop.
        record.start = at;
        const std::size_t room = parentEnd - at;
        if (room < kShortHeader) {
            return fail(at, "The record header at " + Offset(at) + " is cut short by " + endOf(parentEnd) + ".");
        }
        record.type = Get16(bytes_, at + kTypeOffset);
        const bool hasSubRecords = (Get16(bytes_, at + kFlagsOffset) & kHasSubRecords) != 0;
        const std::size_t headerSize = hasSubRecords ? kLongHeader : kShortHeader;
        // A second check, because whether the header has 8 or 12 bytes is known only after its
        // flags were read.
        if (room < headerSize) {
            return fail(at, "The record header at " + Offset(at) + " is cut short by " + endOf(parentEnd) + ".");
        }
        // Size counts what follows the header, main part and sub-records together; the main size
        // is a portion of it. With a size of 100 and a main size of 30, sub-records fill the last
        // 70 bytes.
        const std::uint64_t size = Get32(bytes_, at + kSizeOffset);
        const std::uint64_t mainSize = hasSubRecords ? Get32(bytes_, at + kMainSizeOffset) : size;
        // Compares against the room left instead of adding size to a position, so a size close to
        // 4 GiB cannot overflow the sum where size_t has 32 bits.
        if (size > room - headerSize) {
            return fail(at, "The record of type " + std::to_string(record.type) + " at " + Offset(at) + " says it holds " +
                                std::to_string(size) + " bytes, which run past " + endOf(parentEnd) + ".");
        }
        if (mainSize > size) {
            return fail(at, "The record of type " + std::to_string(record.type) + " at " + Offset(at) +
                                " says its main part holds " + std::to_string(mainSize) + " of its " +
                                std::to_string(size) + " bytes.");
        }
        record.mainBegin = at + headerSize;
        record.mainEnd = record.mainBegin + static_cast<std::size_t>(mainSize);
        record.end = record.mainBegin + static_cast<std::size_t>(size);
        return true;
    }

    // A field of `width` bytes at `at` inside a part that ends at `limit`.
    bool field(std::size_t at, std::size_t width, std::size_t limit, std::string_view what) {
        // The order of the two tests counts: limit - at is meaningful only once at <= limit is
        // known. Written this way, no width read from the file can overflow an addition.
        if (at <= limit && width <= limit - at) return true;
        at = std::min(at, limit);
        return fail(at, "The " + std::string(what) + " at " + Offset(at) + " runs past " + Offset(limit) +
                            ", where the part holding it ends.");
    }

    // A short text at `at`; `at` moves past it.
    bool shortText(std::size_t& at, std::size_t limit, std::string& text) {
        // The length is checked before the text, since the second check needs a length that was
        // itself inside the part. On failure at stays where it was.
        if (!field(at, 2, limit, "text length")) return false;
        const std::size_t length = Get16(bytes_, at);
        if (!field(at + 2, length, limit, "text")) return false;
        text = convert(bytes_.substr(at + 2, length));
        at += 2 + length;
        return true;
    }

    // A translated text at `at`, its first language kept; `at` moves past it.
    bool translatedText(std::size_t& at, std::size_t limit, std::string& text) {
        // Layout: a 32-bit size, then entries of a two-letter language, a 16-bit length and the
        // text. The size counts the entries alone, without its own four bytes.
        if (!field(at, 4, limit, "text size")) return false;
        const std::size_t size = Get32(bytes_, at);
        if (!field(at + 4, size, limit, "text")) return false;
        const std::size_t end = at + 4 + size;
        text.clear();
        int languages = 0;
        // Entries after the first are still walked, though not converted, to check their bounds
        // and to count them. A size of 0 runs the loop no times and leaves an empty text. The
        // language letters are not looked at: whichever entry stands first is the one kept.
        for (at += 4; at < end; ++languages) {
            if (!field(at, 4, end, "language entry")) return false;
            const std::size_t length = Get16(bytes_, at + 2);
            if (!field(at + 4, length, end, "text")) return false;
            if (languages == 0) text = convert(bytes_.substr(at + 4, length));
            at += 4 + length;
        }
        if (languages > 1) ++multiLanguageTexts_;
        return true;
    }

    // Needs converter_, which exists only once readHeaders has found the code page. The counter
    // goes up once per text, however many bytes in it were replaced.
    std::string convert(std::string_view raw) {
        Converted text = converter_->convert(raw);
        if (text.changed) ++undefinedBytes_;
        return std::move(text.text);
    }

    bool readHeaders() {
        Record file;
        // The tests run from left to right and each makes the next one valid: Get16 needs the
        // bytes, the main part is known only after readRecord, and the magic may be compared only
        // once the part is long enough for the fixed fields.
        const bool isPoiFile = bytes_.size() >= kShortHeader && Get16(bytes_, 0) == kFileHeader &&
                               readRecord(0, bytes_.size(), file) && file.mainEnd - file.mainBegin >= kFileNameOffset &&
                               bytes_.substr(file.mainBegin, kFileMagic.size()) == kFileMagic;
        if (!isPoiFile) {
            // readRecord may have stored an error of its own, and fail keeps the first one.
            // Clearing it lets the plainer message about the file type through.
            result_.error.reset();
            return fail(0, "The file does not start with the header of a Garmin POI file (\"GRMREC\").");
        }
        const std::size_t main = file.mainBegin;
        result_.createdAt = Get32(bytes_, main + kCreatedOffset);
        const auto flags = static_cast<std::uint8_t>(bytes_[main + kFileFlagsOffset]);
        if ((flags & kScrambledFlag) != 0 || bytes_[main + kScramblingOffset] != 0) {
            return fail(main + kFileFlagsOffset, "The file is scrambled (flags at " + Offset(main + kFileFlagsOffset) +
                                                     "), as some sold POI files are; it cannot be read.");
        }
        // Kept as raw bytes for now, because the code page that gives them meaning stands in the
        // POI header further on. A name that is missing or runs past the main part is left empty
        // and is no reason to refuse the file.
        std::string_view rawName;
        if (file.mainEnd - main >= kFileNameOffset + 2) {
            const std::size_t length = Get16(bytes_, main + kFileNameOffset);
            if (length <= file.mainEnd - main - kFileNameOffset - 2) {
                rawName = bytes_.substr(main + kFileNameOffset + 2, length);
            }
        }

        // Records of unknown types may stand between the two headers.
        Record poiHeader;
        poiHeader.end = file.end;
        do {
            // The old end goes in by value as the new position while the same record receives the
            // result, so each turn steps to the next sibling. A file that ends here fails inside
            // readRecord with no room for a header.
            if (!readRecord(poiHeader.end, bytes_.size(), poiHeader)) return false;
        } while (poiHeader.type != kPoiHeader && poiHeader.type != kGroup && poiHeader.type != kEnd);
        // A group or end record also stops the loop, and is refused here because no text could be
        // converted without a code page. Of the magic only the three letters are compared, so the
        // bytes after them may differ.
        if (poiHeader.type != kPoiHeader || poiHeader.mainEnd - poiHeader.mainBegin < kPoiHeaderSize ||
            bytes_.substr(poiHeader.mainBegin, 3) != kPoiMagic.substr(0, 3)) {
            return fail(poiHeader.start, "The POI header (\"POI\") does not follow the file header: the record at " +
                                             Offset(poiHeader.start) + " is not one.");
        }
        const std::size_t codePageAt = poiHeader.mainBegin + kCodePageOffset;
        result_.codePage = Get16(bytes_, codePageAt);
        const std::string codePage = CodePageName(result_.codePage);
        if (codePage.empty()) {
            return fail(codePageAt, "The code page " + std::to_string(result_.codePage) + " at " + Offset(codePageAt) +
                                        " is not one that can be read.");
        }
        converter_ = std::make_unique<TextConversion>(codePage, "UTF-8");
        result_.fileName = convert(rawName);
        next_ = poiHeader.end;
        return true;
    }

    void readTopLevel() {
        // Starts at the record after the POI header, where readHeaders left off.
        std::size_t at = next_;
        while (true) {
            // Reported as an error, yet groups read before it stay in the result and are already
            // counted in settledPois. Testing for equality is enough, since readRecord lets no
            // record end past the file.
            if (at == bytes_.size()) {
                fail(at, "The file ends at " + Offset(at) + " without its end record.");
                return;
            }
            // The end record's size is not read: what follows it is not part of the records.
            if (bytes_.size() - at >= kShortHeader && Get16(bytes_, at) == kEnd) return;
            Record record;
            if (!readRecord(at, bytes_.size(), record)) return;
            // Records of other types at this level are stepped over by their size.
            if (record.type == kGroup && !readGroup(record)) return;
            at = record.end;
        }
    }

    bool readGroup(const Record& group) {
        std::size_t at = group.mainBegin;
        std::string groupName;
        if (!translatedText(at, group.mainEnd, groupName)) return false;
        std::vector<PendingPoi> pending;
        std::map<std::uint16_t, std::string> categories;
        // POIs and categories may stand in the group's main part, after its name, or among its
        // sub-records, so both stretches are read into the same two collections. If the first
        // fails, the second is not tried.
        const bool ok = readGroupRecords(at, group.mainEnd, pending, categories) &&
                        readGroupRecords(group.mainEnd, group.end, pending, categories);
        // Runs after a failure too, so the POIs read before the damage are not lost. Their
        // categories may be incomplete then, because the category records can lie beyond the
        // failure, and such a POI falls back to the group's name.
        for (PendingPoi& p : pending) {
            const auto found = p.categoryId ? categories.find(*p.categoryId) : categories.end();
            p.poi.category = found != categories.end() ? found->second : groupName;
            result_.pois.push_back(std::move(p.poi));
        }
        // Moves forward only after a group was read whole. POIs beyond this count come from a
        // group that broke off, so their categories are not certain.
        if (ok) result_.settledPois = result_.pois.size();
        return ok;
    }

    bool readGroupRecords(std::size_t at, std::size_t end, std::vector<PendingPoi>& pending,
                          std::map<std::uint16_t, std::string>& categories) {
        while (at < end) {
            Record record;
            if (!readRecord(at, end, record)) return false;
            if (record.type == kCategoryType) {
                std::size_t field = record.mainBegin;
                // The local variable hides the method of the same name, hence the explicit this.
                if (!this->field(field, 2, record.mainEnd, "category id")) return false;
                const std::uint16_t id = Get16(bytes_, field);
                field += 2;
                std::string name;
                if (!translatedText(field, record.mainEnd, name)) return false;
                // emplace does not overwrite: if an id occurs twice in a group, the first name
                // holds.
                categories.emplace(id, std::move(name));
            } else if (!readPlace(record, pending, 1)) {
                return false;
            }
            at = record.end;
        }
        return true;
    }

    // A record that may hold POIs: an area, a POI, a speed camera.
    bool readPlace(const Record& record, std::vector<PendingPoi>& pending, int depth) {
        // The bound on recursion, which keeps a file of endlessly nested areas from using up the
        // stack. Records directly in a group have depth 1 and each area adds one, so depth 64 is
        // still read and 65 is refused.
        if (depth > kMaxDepth) {
            return fail(record.start, "The record at " + Offset(record.start) + " is nested more than " +
                                          std::to_string(kMaxDepth) + " records deep.");
        }
        if (record.type == kPoiType) return readPoi(record, pending);
        if (record.type == kSpeedCamera) ++speedCameras_;
        if (record.type != kArea) return true;
        // An area's main part, its bounds, is skipped: reading needs only the records inside. They
        // must end within the area, not merely within the file.
        for (std::size_t at = record.mainEnd; at < record.end;) {
            Record inner;
            if (!readRecord(at, record.end, inner) || !readPlace(inner, pending, depth + 1)) return false;
            at = inner.end;
        }
        return true;
    }

    bool readPoi(const Record& record, std::vector<PendingPoi>& pending) {
        std::size_t at = record.mainBegin;
        if (!field(at, kPoiFixedSize, record.mainEnd, "POI position")) return false;
        PendingPoi p;
        // The cast to a signed type comes first, so that south and west turn out negative.
        // 0x40000000 is 2^30 units, 90 degrees; 0xC0000000 becomes -2^30, which is -90.
        p.poi.latitude = static_cast<std::int32_t>(Get32(bytes_, at)) / kUnitsPerDegree;
        p.poi.longitude = static_cast<std::int32_t>(Get32(bytes_, at + 4)) / kUnitsPerDegree;
        // 32 bits span -180 to 180 degrees, so a longitude cannot leave its range but a latitude
        // can.
        if (p.poi.latitude < -90.0 || p.poi.latitude > 90.0) {
            return fail(record.start, "The POI at " + Offset(record.start) + " has a latitude outside -90 to 90.");
        }
        // The count of flag bytes comes from the file and the bytes are skipped unread. Whether a
        // POI has an alert is taken from its alert record instead.
        const std::size_t flagBytes = Get16(bytes_, at + 8);
        at += kPoiFixedSize;
        if (!field(at, flagBytes, record.mainEnd, "POI flags")) return false;
        at += flagBytes;
        if (!translatedText(at, record.mainEnd, p.poi.name)) return false;
        for (at = record.mainEnd; at < record.end;) {
            Record field;
            if (!readRecord(at, record.end, field) || !readPoiField(field, p)) return false;
            at = field.end;
        }
        // Added only when all its fields were read, so a POI that breaks off halfway does not
        // reach the result.
        pending.push_back(std::move(p));
        return true;
    }

    bool readPoiField(const Record& record, PendingPoi& p) {
        std::size_t at = record.mainBegin;
        const std::size_t end = record.end;  // address and contact texts may follow the main part
        switch (record.type) {
            case kAlert:
                if (!field(at, 4, record.mainEnd, "alert")) return false;
                // Zero means no distance, and zero speed below no speed, so these leave the
                // optional empty instead of storing 0. Speeds are in hundredths of a metre per
                // second: 1389 becomes 13.89.
                if (const std::uint16_t metres = Get16(bytes_, at); metres > 0) p.poi.proximity = metres;
                if (const std::uint16_t speed = Get16(bytes_, at + 2); speed > 0) p.poi.speed = speed / 100.0;
                return true;
            case kBitmapReference:
                if (!field(at, 2, record.mainEnd, "bitmap reference")) return false;
                p.poi.bitmap = Get16(bytes_, at);
                return true;
            case kCategoryReference:
                if (!field(at, 2, record.mainEnd, "category reference")) return false;
                p.categoryId = Get16(bytes_, at);
                return true;
            case kComment:
                return translatedText(at, record.mainEnd, p.poi.comment);
            case kDescription: {
                if (!field(at, 1, record.mainEnd, "description flags")) return false;
                const auto flags = static_cast<std::uint8_t>(bytes_[at++]);
                // With both bits set the translated text wins and the short one is not read. With
                // neither set the description stays empty, which is not an error.
                if ((flags & kTranslatedFollows) != 0) return translatedText(at, end, p.poi.description);
                if ((flags & kShortFollows) != 0) return shortText(at, end, p.poi.description);
                return true;
            }
            case kAddressType:
                return readAddress(at, end, p.poi.address);
            case kContactType:
                return readContact(at, end, p.poi.contact);
            default:
                return true;
        }
    }

    bool readAddress(std::size_t at, std::size_t end, Address& address) {
        if (!field(at, 2, end, "address flags")) return false;
        const std::uint16_t flags = Get16(bytes_, at);
        at += 2;
        // Reads one text if its flag is set and moves at past it. The texts stand one after
        // another without offsets, so the calls below must keep the order of the flags; a swapped
        // pair would read one field's bytes as another's. An absent field counts as success, and
        // && stops at the first failure.
        const auto text = [&](std::uint16_t flag, bool translated, std::string& value) {
            if ((flags & flag) == 0) return true;
            return translated ? translatedText(at, end, value) : shortText(at, end, value);
        };
        return text(kCity, true, address.city) && text(kCountry, true, address.country) &&
               text(kState, true, address.state) && text(kPostalCode, false, address.postalCode) &&
               text(kStreet, true, address.street) && text(kHouseNumber, false, address.houseNumber);
    }

    bool readContact(std::size_t at, std::size_t end, Contact& contact) {
        if (!field(at, 2, end, "contact flags")) return false;
        const std::uint16_t flags = Get16(bytes_, at);
        at += 2;
        // The same scheme as in readAddress, but contact texts are all short ones without a
        // language.
        const auto text = [&](std::uint16_t flag, std::string& value) {
            return (flags & flag) == 0 || shortText(at, end, value);
        };
        return text(kPhone, contact.phone) && text(kPhone2, contact.phone2) && text(kFax, contact.fax) &&
               text(kEmail, contact.email) && text(kWeb, contact.web);
    }

    std::string_view bytes_;
    // Filled as reading goes on, so after a failure it holds the error together with what was read
    // before it.
    Decoded result_;
    // Null until readHeaders has found a code page that can be read.
    std::unique_ptr<TextConversion> converter_;
    std::size_t next_ = 0;
    int multiLanguageTexts_ = 0;
    // Texts with at least one such byte, not the bytes themselves.
    int undefinedBytes_ = 0;
    int speedCameras_ = 0;
};

// ---------------------------------------------------------------- bitmaps

// The Windows BMP headers, from the start of the file.
constexpr std::size_t kBmpPixelsOffset = 10;      // uint32: where the rows start
constexpr std::size_t kBmpInfoSizeOffset = 14;    // uint32: size of the info header
constexpr std::size_t kBmpWidthOffset = 18;       // int32
constexpr std::size_t kBmpHeightOffset = 22;      // int32: negative for rows top first
constexpr std::size_t kBmpBitsOffset = 28;        // uint16
constexpr std::size_t kBmpCompressionOffset = 30; // uint32: 0 for none
constexpr std::size_t kBmpColoursOffset = 46;     // uint32: palette entries, 0 for all
constexpr std::size_t kBmpInfoSize = 40;
constexpr std::size_t kBmpFileHeaderSize = 14;
static_assert(kBmpInfoSizeOffset == kBmpFileHeaderSize && kBmpColoursOffset + 4 + 4 == kBmpFileHeaderSize + kBmpInfoSize);
constexpr std::int32_t kLargestIcon = 24;

// Rows are padded to a multiple of four bytes, in BMP files and in POI bitmaps alike. Five pixels
// of 24 bits take 15 bytes and are stored in 16; ten pixels of 8 bits take 12.
std::size_t RowBytes(std::size_t width, std::size_t bitsPerPixel) { return (width * bitsPerPixel / 8 + 3) / 4 * 4; }

// The colour of a palette entry or pixel stored blue, green, red.
std::uint32_t ColourAt(std::string_view bytes, std::size_t at) {
    // The result has red in the lowest byte and blue in the third. Put32 writes the low byte
    // first, so a palette entry comes out as red, green, blue, zero.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return byte(2) | byte(1) << 8 | byte(0) << 16;
}

// A picture of more than 256 colours, 32 bits a pixel: blue, green, red, zero.
Bitmap TrueColourBitmap(const std::vector<std::uint32_t>& colours, std::uint16_t width, std::uint16_t height) {
    Bitmap bitmap{width, height, 32, {}, {}};
    // Swaps red and blue, because pixels are stored the other way round from palette entries. Pure
    // red is 0x0000FF here, becomes 0xFF0000 and is written as 00 00 FF 00. Rows need no padding
    // at four bytes a pixel.
    for (std::uint32_t colour : colours) Put32(bitmap.pixels, (colour & 0xFF) << 16 | (colour & 0xFF00) | colour >> 16);
    return bitmap;
}

}  // namespace

// Checks everything it is about to use before reading any pixel, then chooses the form by the
// colours really used: up to 256 give an 8-bit bitmap with a palette, more give 32 bits a pixel.
// The depth of the source does not decide it, so a 24-bit picture with 16 colours becomes an 8-bit
// one.
BitmapOrError BitmapFromBmp(std::string_view bmp) {
    const auto refuse = [](std::string why) {
        return BitmapOrError{std::nullopt,
                             "A POI bitmap must be a Windows BMP file, uncompressed, of 8 or 24 bits per pixel and at most "
                             "24 by 24 pixels; " + why + "."};
    };
    if (bmp.size() < kBmpFileHeaderSize + kBmpInfoSize || bmp.substr(0, 2) != "BM") return refuse("this is not a BMP file");
    const std::size_t infoSize = Get32(bmp, kBmpInfoSizeOffset);
    // Info headers longer than 40 bytes are accepted, as their first 40 bytes have the same
    // layout. The upper bound also keeps the palette's start within the data, which the
    // subtraction in the palette check relies on.
    if (infoSize < kBmpInfoSize || infoSize > bmp.size() - kBmpFileHeaderSize) return refuse("its header is not one of Windows");
    const auto width = static_cast<std::int32_t>(Get32(bmp, kBmpWidthOffset));
    const auto signedHeight = static_cast<std::int32_t>(Get32(bmp, kBmpHeightOffset));
    // INT32_MIN has no positive counterpart, so taking its absolute value would be undefined; it
    // is turned into 0, which the size check then refuses.
    const std::int32_t height = signedHeight == INT32_MIN ? 0 : std::abs(signedHeight);
    if (width < 1 || width > kLargestIcon || height < 1 || height > kLargestIcon) {
        return refuse("this one is " + std::to_string(width) + " by " + std::to_string(height) + " pixels");
    }
    const std::uint16_t bits = Get16(bmp, kBmpBitsOffset);
    if (bits != 8 && bits != 24) return refuse("this one has " + std::to_string(bits) + " bits per pixel");
    if (Get32(bmp, kBmpCompressionOffset) != 0) return refuse("this one is compressed");

    std::vector<std::uint32_t> palette;
    if (bits == 8) {
        // A count of 0 stands for the full palette of 256.
        const std::size_t entries = Get32(bmp, kBmpColoursOffset) == 0 ? kPaletteEntries : Get32(bmp, kBmpColoursOffset);
        const std::size_t paletteAt = kBmpFileHeaderSize + infoSize;
        if (entries > kPaletteEntries || entries * 4 > bmp.size() - paletteAt) return refuse("its palette is cut short");
        for (std::size_t i = 0; i < entries; ++i) palette.push_back(ColourAt(bmp, paletteAt + 4 * i));
    }
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t rowBytes = RowBytes(w, bits);
    const std::size_t pixelsAt = Get32(bmp, kBmpPixelsOffset);
    // pixelsAt is compared first so that the subtraction cannot wrap. With at most 24 rows of 72
    // bytes the product cannot overflow.
    if (pixelsAt > bmp.size() || rowBytes * h > bmp.size() - pixelsAt) return refuse("its pixels are cut short");

    // Every pixel's colour, top row first.
    std::vector<std::uint32_t> colours;
    for (std::size_t y = 0; y < h; ++y) {
        // A positive height means the bottom row is stored first. With h = 24, the top row y = 0
        // is then read from stored row 23; with a negative height the rows are taken as they come.
        const std::size_t row = pixelsAt + rowBytes * (signedHeight > 0 ? h - 1 - y : y);
        for (std::size_t x = 0; x < w; ++x) {
            if (bits == 24) {
                colours.push_back(ColourAt(bmp, row + 3 * x));
            } else {
                const auto index = static_cast<unsigned char>(bmp[row + x]);
                // An index past a shortened palette is given colour 0, black, instead of reading
                // outside it.
                colours.push_back(index < palette.size() ? palette[index] : 0);
            }
        }
    }
    // The palette of the colours used, in order of first use.
    std::vector<std::uint32_t> used;
    for (std::uint32_t colour : colours) {
        // A linear search is good enough here: there are at most 24 * 24 = 576 pixels and the list
        // stops growing at 257 entries.
        if (std::find(used.begin(), used.end(), colour) == used.end()) used.push_back(colour);
        if (used.size() > kPaletteEntries) {
            return BitmapOrError{TrueColourBitmap(colours, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)), {}};
        }
    }
    // The palette is a copy of the used colours, filled up with zeros to 256 entries. The indexes
    // below are looked up in the unpadded list, where every pixel's colour is present, so they
    // stay under 256 and fit a byte.
    Bitmap bitmap{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 8, {}, used};
    bitmap.palette.resize(kPaletteEntries, 0);
    const std::size_t outRow = RowBytes(w, 8);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const auto index = std::find(used.begin(), used.end(), colours[y * w + x]) - used.begin();
            bitmap.pixels.push_back(static_cast<char>(index));
        }
        bitmap.pixels.append(outRow - w, '\0');
    }
    return BitmapOrError{std::move(bitmap), {}};
}

// Reads a speed in m/s from a suffix such as "@80", which gives 80 / 3.6 = 22.22 for kilometres
// per hour. Spaces at the end do not matter, and the last "@" counts, so "A@B@50" gives 50. Zero
// or anything but digits after the "@" means no speed.
std::optional<double> SpeedOfName(std::string_view name, SpeedUnit unit) {
    const std::string_view trimmed = TrimRight(name);
    const std::size_t at = trimmed.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    // One to four digits and nothing else.
    const std::string_view digits = trimmed.substr(at + 1);
    int value = 0;
    // from_chars stops at the first character that is not a digit without calling it an error, so
    // "50b" is caught by comparing end with the end of the digits. It also accepts a minus sign,
    // which is why signs are tested for separately.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.size() > 4 || digits.front() == '-' || digits.front() == '+' || error != std::errc{} ||
        end != digits.data() + digits.size() || value == 0) {
        return std::nullopt;
    }
    // A kilometre per hour is 1/3.6 m/s; a mile per hour 0.44704 m/s exactly.
    return unit == SpeedUnit::KilometresPerHour ? value / 3.6 : value * 0.44704;
}

namespace {

// ---------------------------------------------------------------- encoding

// Counts of what the file could not hold as given.
struct Changes {
    // One value can count twice: a proximity of 70000.4 metres is both rounded and limited.
    int replaced = 0, cut = 0, proximityRounded = 0, proximityLimited = 0, speedLimited = 0;

    std::vector<std::string> sentences() const {
        std::vector<std::string> out;
        // A count of zero adds no sentence, so a file that held everything as given yields an
        // empty list.
        const auto add = [&](int count, std::string_view one, std::string_view many, const std::string& what) {
            if (count > 0) out.push_back(Counted(count, one, many) + what);
        };
        add(replaced, "text", "texts", " with characters the code page lacks: each became its closest form there or \"?\".");
        add(cut, "text", "texts", " cut to " + std::to_string(kMaxTextBytes) + " bytes.");
        add(proximityRounded, "proximity", "proximities", " rounded to whole metres.");
        add(proximityLimited, "proximity", "proximities", " limited to 65535 metres.");
        add(speedLimited, "alert speed", "alert speeds", " limited to 655.35 metres per second.");
        return out;
    }
};

// A POI as it is written: texts in the code page, numbers in their fields.
struct WrittenPoi {
    std::int32_t latitude = 0, longitude = 0;
    std::string name, comment, description;
    Address address;
    Contact contact;
    std::uint16_t category = 0;
    // Copied from the POI's category by written; the bitmap field of the source POI plays no part
    // in writing.
    std::optional<std::uint16_t> bitmap;
    std::uint16_t proximity = 0;  // 0: none
    std::uint16_t speed = 0;      // 0.01 m/s; 0: none
    bool hasAlert() const { return proximity > 0 || speed > 0; }
};

// Inverse of the decoder's division. 180 degrees would be 2^31, one more than an int32 holds, so
// it becomes INT32_MAX, one unit short; -180 fits exactly. prepare has already refused positions
// out of range and NaN, for which the cast would be undefined.
std::int32_t Units(double degrees) {
    const double units = std::round(degrees * kUnitsPerDegree);
    return units >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(units);
}

// Writes one file. prepare does everything that can be refused except the size, so a failure there
// leaves no bytes behind; the write methods then work from prepared values alone. The POIs and the
// options are referred to, not copied, and must outlive run.
class Encoder {
public:
    Encoder(std::span<const Poi> pois, const EncodeOptions& options) : pois_(pois), options_(options) {}

    Encoded run() {
        Encoded result;
        if (auto error = prepare()) {
            result.error = std::move(error);
            return result;
        }
        writeFileHeader();
        writePoiHeader();
        // An overflow is noticed only when a record closes, so the check comes after the whole
        // group. The bytes written so far are then dropped, and the result has just the error.
        if (!writeGroup()) {
            result.error = "The file would be larger than the 4 GiB its record sizes can count.";
            return result;
        }
        // The end record: type, flags and a size of 0. The decoder stops at its type.
        Put16(out_, kEnd);
        Put16(out_, 0);
        Put32(out_, 0);
        result.bytes = std::move(out_);
        result.changes = changes_.sentences();
        return result;
    }

private:
    std::optional<std::string> prepare() {
        // The steps build on one another: code page, converter, category ids, bitmaps by category
        // id, and then the POIs, which look up both. written would fail if it ran before the ids
        // and bitmaps were in place.
        codePage_ = CodePageNumber(options_.codePage);
        if (codePage_ == 0) {
            return "The code page " + options_.codePage +
                   " cannot be named in a POI file: use one of WINDOWS-1250 to WINDOWS-1258, or UTF-8.";
        }
        if (options_.defaultCategory.empty()) return std::string("The default category must not be empty.");
        converter_ = std::make_unique<TextConversion>("UTF-8", CodePageName(codePage_));
        if (!converter_->valid()) return "iconv cannot convert to the code page " + options_.codePage + ".";

        for (std::size_t i = 0; i < pois_.size(); ++i) {
            const Poi& poi = pois_[i];
            // Put as a negated "is inside", because comparisons with NaN are false: a NaN
            // coordinate is refused here, where a test for "is outside" would let it through.
            if (!(poi.latitude >= -90.0 && poi.latitude <= 90.0 && poi.longitude >= -180.0 && poi.longitude <= 180.0)) {
                return "POI " + std::to_string(i + 1) + " has no position a POI file can hold.";
            }
            const std::string& category = poi.category.empty() ? options_.defaultCategory : poi.category;
            if (categoryIds_.find(category) == categoryIds_.end()) {
                // Ids are the positions in categoryNames_ and have 16 bits. With 65536 names the
                // ids 0 to 65535 are used up, so one more distinct category is refused.
                if (categoryNames_.size() > 0xFFFF) return std::string("A POI file holds at most 65536 categories.");
                categoryIds_.emplace(category, static_cast<std::uint16_t>(categoryNames_.size()));
                categoryNames_.push_back(category);
            }
        }
        if (auto error = chooseBitmaps()) return error;
        for (const Poi& poi : pois_) written_.push_back(written(poi));
        for (const std::string& name : categoryNames_) categoryTexts_.push_back(text(name));
        const auto defaultId = categoryIds_.find(options_.defaultCategory);
        // When the default category is in use its converted text is taken over. Converting it
        // again would count the same text twice among the changes.
        groupName_ = defaultId != categoryIds_.end() ? categoryTexts_[defaultId->second] : text(options_.defaultCategory);
        return std::nullopt;
    }

    // One bitmap record per distinct icon: a category's own, else the default.
    std::optional<std::string> chooseBitmaps() {
        for (const std::string& category : categoryNames_) {
            const Bitmap* icon = options_.defaultBitmap ? &*options_.defaultBitmap : nullptr;
            for (const CategoryBitmap& own : options_.categoryBitmaps) {
                if (own.category == category) {
                    icon = &own.bitmap;
                    break;
                }
            }
            std::optional<std::uint16_t> id;
            if (icon != nullptr) {
                auto same = std::find_if(bitmaps_.begin(), bitmaps_.end(), [&](const Bitmap* b) { return *b == *icon; });
                if (same == bitmaps_.end()) same = bitmaps_.insert(bitmaps_.end(), icon);
                id = static_cast<std::uint16_t>(same - bitmaps_.begin());
            }
            categoryBitmaps_.push_back(id);
        }
        // Only icons that some category uses are checked; one meant for a category without POIs is
        // passed over, as it is not written.
        for (const Bitmap* bitmap : bitmaps_) {
            const bool fits = bitmap->width >= 1 && bitmap->width <= kLargestIcon && bitmap->height >= 1 &&
                              bitmap->height <= kLargestIcon && (bitmap->bitsPerPixel == 8 || bitmap->bitsPerPixel == 32);
            if (!fits) return std::string("An icon must be 1 to 24 pixels wide and high, of 8 or 32 bits per pixel.");
        }
        return std::nullopt;
    }

    // Converts one text and limits its length. The length is measured after conversion, because
    // the limit concerns the bytes in the file: "é" is two bytes in UTF-8 but one in Windows-1252.
    std::string text(std::string_view utf8) {
        Converted result = converter_->convert(utf8);
        if (result.changed) ++changes_.replaced;
        std::string converted = std::move(result.text);
        if (converted.size() > kMaxTextBytes) {
            // The Windows pages from 1250 to 1258 have one byte a character, so they can be cut
            // anywhere. In UTF-8 a plain cut could leave half a character at the end.
            converted = codePage_ == kUtf8CodePage ? std::string(CutUtf8(converted, kMaxTextBytes))
                                                   : converted.substr(0, kMaxTextBytes);
            ++changes_.cut;
        }
        return converted;
    }

    WrittenPoi written(const Poi& poi) {
        WrittenPoi w;
        w.latitude = Units(poi.latitude);
        w.longitude = Units(poi.longitude);
        w.name = text(poi.name);
        w.comment = text(poi.comment);
        w.description = text(poi.description);
        const Address& a = poi.address;
        w.address = {text(a.city), text(a.country), text(a.state), text(a.postalCode), text(a.street), text(a.houseNumber)};
        const Contact& c = poi.contact;
        w.contact = {text(c.phone), text(c.phone2), text(c.fax), text(c.email), text(c.web)};
        // The same choice between own and default category as in prepare, so the lookup finds an
        // entry that was registered there.
        w.category = categoryIds_.at(poi.category.empty() ? options_.defaultCategory : poi.category);
        w.bitmap = categoryBitmaps_[w.category];

        std::optional<double> proximity = poi.proximity;
        // An empty optional compares as less than any number, so this covers a missing proximity
        // as well as zero, negative and NaN. The default applies only with alerts switched on,
        // while a proximity of the POI's own is written either way.
        if (!(proximity > 0.0) && options_.alerts) proximity = options_.defaultProximity;
        if (proximity > 0.0) {
            const double metres = std::round(*proximity);
            if (metres != *proximity) ++changes_.proximityRounded;
            if (metres > 65535.0) ++changes_.proximityLimited;
            // The lower bound is 1 because 0 would mean no alert: 0.3 metres rounds to 0 and is
            // written as 1. Likewise for the speed below, where the least is 0.01 m/s.
            w.proximity = static_cast<std::uint16_t>(std::clamp(metres, 1.0, 65535.0));
        }
        std::optional<double> speed = poi.speed;
        // Taken from the original name, not the converted or cut one, so a suffix at the end of a
        // very long name still counts.
        if (!(speed > 0.0) && options_.alerts) speed = SpeedOfName(poi.name, options_.speedUnit);
        if (speed > 0.0) {
            const double hundredths = std::round(*speed * 100.0);
            if (hundredths > 65535.0) ++changes_.speedLimited;
            w.speed = static_cast<std::uint16_t>(std::clamp(hundredths, 1.0, 65535.0));
        }
        return w;
    }

    // Opens a record; its sizes are filled in by endMain and end.
    std::size_t begin(std::uint16_t type, bool hasSubRecords) {
        const std::size_t start = out_.size();
        Put16(out_, type);
        Put16(out_, hasSubRecords ? kHasSubRecords : 0);
        Put32(out_, 0);
        if (hasSubRecords) Put32(out_, 0);
        return start;
    }
    void endMain(std::size_t start) { sizeFrom(start, kMainSizeOffset, start + kLongHeader); }
    // Call it after all inner records are closed, since the size runs up to the current end of
    // out_. The header's own flags tell where counting starts: a reference with one 16-bit id gets
    // the size 2.
    void end(std::size_t start) {
        const bool hasSubRecords = (Get16(out_, start + kFlagsOffset) & kHasSubRecords) != 0;
        sizeFrom(start, kSizeOffset, start + (hasSubRecords ? kLongHeader : kShortHeader));
    }
    void sizeFrom(std::size_t start, std::size_t field, std::size_t from) {
        const std::size_t size = out_.size() - from;
        // Once set, the flag stays set, and writeGroup reports it at the end. Until then the
        // truncated size does no harm, as the output is thrown away.
        if (size > UINT32_MAX) tooLarge_ = true;
        Set32(out_, start + field, static_cast<std::uint32_t>(size));
    }

    // The length field has 16 bits; the texts passed in have gone through text, which limits them
    // to kMaxTextBytes.
    void shortText(std::string_view bytes) {
        Put16(out_, static_cast<std::uint32_t>(bytes.size()));
        out_.append(bytes);
    }
    // Always one language entry, even for an empty text: readers in use take a
    // translated text of size 0 for a short text and lose their place.
    void translatedText(std::string_view bytes) {
        // The size covers the language, the 16-bit length and the text, but not itself. "Bar"
        // gives 2 + 2 + 3 = 7, so 11 bytes are written in all.
        Put32(out_, static_cast<std::uint32_t>(kLanguage.size() + 2 + bytes.size()));
        out_.append(kLanguage);
        shortText(bytes);
    }

    void writeFileHeader() {
        const std::size_t start = begin(kFileHeader, false);
        out_.append(kFileMagic);
        out_.append(kVersion);
        // Times before the file's epoch become 0 and times past the 32-bit range become the
        // largest value, instead of wrapping round to a wrong date.
        const std::int64_t seconds = std::clamp<std::int64_t>(options_.creationTime - kEpochOffset, 0, UINT32_MAX);
        Put32(out_, static_cast<std::uint32_t>(seconds));
        out_.push_back('\0');  // flags
        out_.push_back('\0');  // not scrambled
        // The name is already in the code page that the POI header names after it, which is why
        // the decoder holds it back until it has read that header.
        shortText(groupName_);
        end(start);
    }

    void writePoiHeader() {
        const std::size_t start = begin(kPoiHeader, false);
        out_.append(kPoiMagic);
        out_.append(kVersion);
        Put16(out_, codePage_);
        Put16(out_, 0);
        end(start);
    }

    bool writeGroup() {
        const std::size_t start = begin(kGroup, true);
        translatedText(groupName_);
        // Indexes into written_ are sorted and split instead of the POIs themselves, which hold
        // many strings and stay where they are.
        std::vector<std::size_t> order(written_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        writeArea(order.begin(), order.end(), true);
        // The areas belong to the group's main part and the categories and bitmaps to its
        // sub-records, so the main part is closed between them.
        endMain(start);
        // Ids are the positions in these lists, the same numbers the POIs' references carry.
        for (std::size_t id = 0; id < categoryNames_.size(); ++id) {
            const std::size_t category = begin(kCategoryType, false);
            Put16(out_, static_cast<std::uint32_t>(id));
            translatedText(categoryTexts_[id]);
            end(category);
        }
        for (std::size_t id = 0; id < bitmaps_.size(); ++id) writeBitmap(static_cast<std::uint16_t>(id), *bitmaps_[id]);
        end(start);
        return !tooLarge_;
    }

    using Iterator = std::vector<std::size_t>::iterator;

    // The area of the POIs [first, last): in their own order when they are few,
    // else its two halves split at the median, north-south first.
    void writeArea(Iterator first, Iterator last, bool byLatitude) {
        const std::size_t start = begin(kArea, true);
        // Starts at the opposite extremes so that the first POI sets all four bounds. They are
        // computed from the whole range before it is split, so they enclose those of both halves.
        std::int32_t north = INT32_MIN, east = INT32_MIN, south = INT32_MAX, west = INT32_MAX;
        bool alert = false;
        for (auto i = first; i != last; ++i) {
            const WrittenPoi& w = written_[*i];
            north = std::max(north, w.latitude), south = std::min(south, w.latitude);
            east = std::max(east, w.longitude), west = std::min(west, w.longitude);
            alert = alert || w.hasAlert();
        }
        // Happens only for an empty list of POIs, for which one empty area is written. Without
        // this the impossible starting bounds would end up in the file.
        if (first == last) north = east = south = west = 0;
        for (std::int32_t bound : {north, east, south, west}) Put32(out_, static_cast<std::uint32_t>(bound));
        Put32(out_, 0);
        Put16(out_, 1);
        // Set when any POI in the area has an alert, including those in nested areas.
        out_.push_back(alert ? '\1' : '\0');
        endMain(start);
        if (static_cast<std::size_t>(last - first) <= kPoisPerArea) {
            // The splits above have shuffled the indexes, so sorting them brings back the order in
            // which the POIs were given.
            std::sort(first, last);
            for (auto i = first; i != last; ++i) writePoi(written_[*i]);
        } else {
            // Ties on the axis keep the POIs' order, so the split is the same everywhere.
            const auto middle = first + (last - first) / 2;
            // Puts the lower half before the middle without sorting either half, which is all a
            // split needs. Of five POIs, two go to the first half and three to the second. Halving
            // keeps the nesting shallow: a million POIs need at most about 20 splits, well below
            // the decoder's limit of 64.
            std::nth_element(first, middle, last, [&](std::size_t a, std::size_t b) {
                const std::int32_t ka = byLatitude ? written_[a].latitude : written_[a].longitude;
                const std::int32_t kb = byLatitude ? written_[b].latitude : written_[b].longitude;
                return ka != kb ? ka < kb : a < b;
            });
            writeArea(first, middle, !byLatitude);
            writeArea(middle, last, !byLatitude);
        }
        end(start);
    }

    void writePoi(const WrittenPoi& w) {
        const std::size_t start = begin(kPoiType, true);
        Put32(out_, static_cast<std::uint32_t>(w.latitude));
        Put32(out_, static_cast<std::uint32_t>(w.longitude));
        // A count of one byte, then the alert flag itself; the decoder skips as many bytes as this
        // count says.
        Put16(out_, 1);
        out_.push_back(w.hasAlert() ? '\1' : '\0');
        translatedText(w.name);
        endMain(start);
        if (w.bitmap) reference(kBitmapReference, *w.bitmap);
        // Written for each POI, since prepare gives one without a category the default. The bitmap
        // reference is left out when its category has no icon.
        reference(kCategoryReference, w.category);
        if (w.hasAlert()) writeAlert(w);
        // Empty comments and descriptions get no record at all; on reading, their fields simply
        // stay empty.
        if (!w.comment.empty()) {
            const std::size_t comment = begin(kComment, false);
            translatedText(w.comment);
            end(comment);
        }
        if (!w.description.empty()) {
            const std::size_t description = begin(kDescription, false);
            out_.push_back(static_cast<char>(kTranslatedFollows));
            translatedText(w.description);
            end(description);
        }
        writeAddress(w.address);
        writeContact(w.contact);
        end(start);
    }

    void reference(std::uint16_t type, std::uint16_t id) {
        const std::size_t start = begin(type, false);
        Put16(out_, id);
        end(start);
    }

    void writeAlert(const WrittenPoi& w) {
        const std::size_t start = begin(kAlert, false);
        Put16(out_, w.proximity);
        Put16(out_, w.speed);
        out_.append(kAlertUninterpreted.begin(), kAlertUninterpreted.end());
        out_.push_back(static_cast<char>(kAlertOn));
        out_.push_back(static_cast<char>(kAlertKind));
        // A POI with both a speed and a proximity gets the speed sound.
        out_.push_back(static_cast<char>(w.speed > 0 ? kSpeedSound : kProximitySound));
        out_.push_back(static_cast<char>(kBuiltInSound));
        end(start);
    }

    // The flags and the texts of the flags set. The main part is the flags alone,
    // as files of version 00 have it.
    void writeFlaggedTexts(std::uint16_t type, const std::vector<std::pair<const std::string*, bool>>& fields) {
        // Bit i stands for the i-th entry of the list, so the callers must list the fields in the
        // order of the flag constants. An address with only a city and a street gives 0x1 | 0x10 =
        // 0x11, followed by those two texts. With no text set, no record is written.
        std::uint16_t flags = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i].first->empty()) flags |= static_cast<std::uint16_t>(1u << i);
        }
        if (flags == 0) return;
        const std::size_t start = begin(type, true);
        Put16(out_, flags);
        // Closed straight after the flags, so the texts lie outside the main part. This is why the
        // decoder reads addresses and contacts up to the record's end instead of its main part's.
        endMain(start);
        for (const auto& [value, translated] : fields) {
            if (value->empty()) continue;
            if (translated) {
                translatedText(*value);
            } else {
                shortText(*value);
            }
        }
        end(start);
    }

    void writeAddress(const Address& a) {
        writeFlaggedTexts(kAddressType, {{&a.city, true}, {&a.country, true}, {&a.state, true},
                                         {&a.postalCode, false}, {&a.street, true}, {&a.houseNumber, false}});
    }
    void writeContact(const Contact& c) {
        writeFlaggedTexts(kContactType, {{&c.phone, false}, {&c.phone2, false}, {&c.fax, false}, {&c.email, false},
                                         {&c.web, false}});
    }

    void writeBitmap(std::uint16_t id, const Bitmap& bitmap) {
        const std::size_t start = begin(kBitmapType, false);
        const std::size_t rowBytes = RowBytes(bitmap.width, bitmap.bitsPerPixel);
        const auto pixelBytes = static_cast<std::uint32_t>(rowBytes * bitmap.height);
        // Height comes before width here, the reverse of a BMP header. The values are widened to
        // one type because the braced list needs it, and Put16 narrows them again.
        for (std::uint32_t value : {std::uint32_t{id}, std::uint32_t{bitmap.height}, std::uint32_t{bitmap.width},
                                    static_cast<std::uint32_t>(rowBytes), std::uint32_t{bitmap.bitsPerPixel}, 0u}) {
            Put16(out_, value);
        }
        const bool paletted = bitmap.bitsPerPixel == 8;
        // A 24 by 24 icon of 8 bits has 576 pixel bytes, so the last value is 576 + 44 = 620: the
        // distance from the start of the record to its palette, after 8 bytes of header, 36 of
        // fields and the pixels.
        for (std::uint32_t value : {pixelBytes, kBitmapConstant, paletted ? std::uint32_t{kPaletteEntries} : 0u, kMagenta,
                                    kTransparencyOn, pixelBytes + kBitmapConstant}) {
            Put32(out_, value);
        }
        std::string pixels = bitmap.pixels;
        // Forces the pixels to the size just announced, since icons in the options may come with
        // more or fewer bytes than their dimensions call for. The palette is likewise filled up to
        // 256 entries.
        pixels.resize(pixelBytes, '\0');
        out_.append(pixels);
        if (paletted) {
            for (std::size_t i = 0; i < kPaletteEntries; ++i) Put32(out_, i < bitmap.palette.size() ? bitmap.palette[i] : 0);
        }
        end(start);
    }

    std::span<const Poi> pois_;
    const EncodeOptions& options_;
    std::unique_ptr<TextConversion> converter_;
    std::uint16_t codePage_ = 0;
    std::map<std::string, std::uint16_t> categoryIds_;
    std::vector<std::string> categoryNames_;               // by id, first seen first
    std::vector<std::string> categoryTexts_;               // the same in the code page
    std::vector<std::optional<std::uint16_t>> categoryBitmaps_;  // by category id
    // Not owned: these point at the icons in options_.
    std::vector<const Bitmap*> bitmaps_;                   // by id
    std::vector<WrittenPoi> written_;
    // Serves as both the group's name and the name in the file header.
    std::string groupName_;
    Changes changes_;
    std::string out_;
    bool tooLarge_ = false;
};

}  // namespace

Decoded Decode(std::string_view bytes) { return Decoder(bytes).run(); }

// The same test prepare makes, so a caller can refuse a code page before collecting any POIs. It
// does not ask whether iconv can convert to the page; prepare finds that out.
bool CodePageCanBeNamed(std::string_view codePage) { return CodePageNumber(codePage) != 0; }

Encoded Encode(std::span<const Poi> pois, const EncodeOptions& options) { return Encoder(pois, options).run(); }

}  // namespace wms::gpi
