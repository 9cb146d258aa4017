#pragma once
// Garmin custom POI files (.gpi): the bytes of a whole file to a list of POIs and
// back. The reader and writer of the format table wrap these two functions; the
// codec itself touches no file, no table and no global.
//
// A file is a tree of records. Every record opens with one header:
//
//   | offset | width | field                                                        |
//   |--------|-------|--------------------------------------------------------------|
//   | 0      | 2     | type                                                         |
//   | 2      | 2     | flags: 0x8 = sub-records follow the main part                |
//   | 4      | 4     | size: bytes after the header (main part and sub-records)     |
//   | 8      | 4     | main size: bytes of the main part (only with flag 0x8)       |
//
// so a header is 8 bytes, or 12 with flag 0x8; without it the main part is the
// whole record. The sub-records are records again. All numbers are little-endian.
// A position is a pair of 32-bit units of 180 / 2^31 degree.
//
// Texts come in two forms. A short text is a 16-bit length and that many bytes.
// A translated text is a 32-bit size of what follows, then one or more entries of
// two ASCII letters naming a language ("EN"), a 16-bit length and the bytes. The
// bytes are in the code page the POI header names.
//
// The top level is: file header (0), POI header (1), one or more POI groups (9),
// and the end record (0xFFFF) that devices require; bytes after it are not read.
// The main parts of the record types, offsets from the start of the main part:
//
//   | type | record          | offset: width field                                                    |
//   |------|-----------------|-------------------------------------------------------------------------|
//   | 0    | file header     | 0: 6 "GRMREC"; 6: 2 version "00"; 8: 4 creation time, seconds since      |
//   |      |                 | 1989-12-31 00:00 UTC; 12: 1 flags; 13: 1 scrambling (0: plain);          |
//   |      |                 | 14: short text, the file's name                                          |
//   | 1    | POI header      | 0: 6 "POI" and three zero bytes; 6: 2 version "00"; 8: 2 code page       |
//   |      |                 | (1250 to 1258, 65001 for UTF-8); 10: 2 flags                             |
//   | 9    | POI group       | 0: translated text, the group's name; then one area record (8) holding   |
//   |      |                 | the POIs. Sub-records: categories (7), bitmaps (5)                       |
//   | 8    | area            | 0: 4 north; 4: 4 east; 8: 4 south; 12: 4 west (bounds of all it holds);  |
//   |      |                 | 16: 4 zero; 20: 2 count of bytes that follow (1); 22: 1 alert flag.      |
//   |      |                 | Sub-records: POIs (2) and areas (8)                                      |
//   | 2    | POI             | 0: 4 latitude; 4: 4 longitude; 8: 2 count of bytes that follow (1);      |
//   |      |                 | 10: 1 alert flag (1: an alert record follows); 11: translated text, the  |
//   |      |                 | name. Sub-records: 3, 4, 6, 10, 11, 12, 14                               |
//   | 3    | alert           | 0: 2 proximity, metres; 2: 2 speed, 0.01 m/s; 4: 4 not interpreted;      |
//   |      |                 | 8: 1 on (1); 9: 1 kind; 10: 1 sound; 11: 1 sound source (0x10: built in) |
//   | 4    | bitmap ref.     | 0: 2 bitmap id                                                           |
//   | 5    | bitmap          | 0: 2 id; 2: 2 height; 4: 2 width; 6: 2 bytes per row; 8: 2 bits per      |
//   |      |                 | pixel; 10: 2 zero; 12: 4 pixel bytes; 16: 4 the value 44; 20: 4 palette  |
//   |      |                 | entries; 24: 4 transparent colour; 28: 4 flags (1: transparency on);     |
//   |      |                 | 32: 4 pixel bytes + 44; 36: the rows, top row first; then the palette    |
//   | 6    | category ref.   | 0: 2 category id                                                         |
//   | 7    | category        | 0: 2 id; 2: translated text, the name                                    |
//   | 10   | comment         | 0: translated text                                                       |
//   | 11   | address         | 0: 2 flags; then, for each flag set, in this order: 0x1 city, 0x2        |
//   |      |                 | country, 0x4 state (translated texts), 0x8 postal code (short text),     |
//   |      |                 | 0x10 street (translated text), 0x20 house number (short text)            |
//   | 12   | contact         | 0: 2 flags; then short texts: 0x1 phone, 0x2 second phone, 0x4 fax,      |
//   |      |                 | 0x8 e-mail, 0x10 web address                                             |
//   | 14   | description     | 0: 1 flags; 0x1: a translated text follows, 0x2: a short text follows    |
//   | 0xFFFF | end           | nothing                                                                  |
//
// A colour (palette entry, transparent colour) is 4 bytes: red, green, blue, zero.
// Every other record type is skipped by its stated size.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wms::gpi {

// Address and contact fields of a POI; empty texts are absent.
struct Address {
    std::string city, country, state, postalCode, street, houseNumber;
    bool operator==(const Address&) const = default;
};
struct Contact {
    std::string phone, phone2, fax, email, web;
    bool operator==(const Contact&) const = default;
};

// One POI. Texts are UTF-8.
struct Poi {
    double latitude = 0.0;   // degrees, north positive
    double longitude = 0.0;  // degrees, east positive
    std::string name;
    std::string comment;      // the comment record (10)
    std::string description;  // the description record (14)
    // Decoding: the name of the category record the POI refers to, else the name
    // of its group. Encoding: empty puts the POI in the default category.
    std::string category;
    // Decoding: the id of the bitmap the POI refers to. Encoding ignores it: the
    // options choose the bitmaps.
    std::optional<std::uint16_t> bitmap;
    std::optional<double> proximity;  // metres of a proximity alert
    std::optional<double> speed;      // metres per second of a speed alert
    Address address;
    Contact contact;
    bool operator==(const Poi&) const = default;
};

// ---------------------------------------------------------------- decoding

// What is wrong with a file and where: the byte offset of the record or field
// that is wrong, and a sentence that says what (it names the offset too).
struct Error {
    std::uint64_t offset = 0;
    std::string message;
};

struct Decoded {
    std::uint16_t codePage = 0;    // as the POI header names it
    std::uint32_t createdAt = 0;   // seconds since 1989-12-31 00:00 UTC
    std::string fileName;          // the file header's name (UTF-8)
    std::vector<Poi> pois;         // in file order; on an error, the POIs before it
    // How many of pois belong to groups read whole: the category records follow
    // the POIs of a group, so on an error the POIs of the group cut short may
    // lack theirs. Without an error, all of them.
    std::size_t settledPois = 0;
    // What reading had to change or leave out (a second language of a text, a
    // byte the code page leaves undefined, speed-camera records), one sentence
    // each; the file itself is sound.
    std::vector<std::string> changes;
    std::optional<Error> error;
};

// Decodes a whole file. Never reads outside `bytes`, never allocates by a length
// taken from them, and skips unknown record types by their stated size; a record
// whose size runs past the end of the record holding it, a text that runs past
// the end of its record, a missing end record, a scrambled file or a code page
// iconv lacks is an error.
Decoded Decode(std::string_view bytes);

// Whether the writer can name the code page (iconv's name) in a POI header:
// WINDOWS-1250 to WINDOWS-1258 (or CP1250 ...) and UTF-8.
bool CodePageCanBeNamed(std::string_view codePage);

// ---------------------------------------------------------------- bitmaps

// An icon as the file holds it: 8 bits per pixel with a palette of 256 colours,
// or 32 bits per pixel (blue, green, red, zero) for a picture of more colours.
struct Bitmap {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t bitsPerPixel = 8;
    std::string pixels;                 // rows top first, each padded to 4 bytes
    std::vector<std::uint32_t> palette; // red | green << 8 | blue << 16
    bool operator==(const Bitmap&) const = default;
};

struct BitmapOrError {
    std::optional<Bitmap> bitmap;
    std::string error;  // set when bitmap is not
};

// Takes a Windows BMP file: uncompressed, 8 or 24 bits per pixel, at most 24 by
// 24 pixels (the size devices show). Magenta (255, 0, 255) is the transparent
// colour. Anything else gives a sentence saying what the bitmap must be.
BitmapOrError BitmapFromBmp(std::string_view bmp);

// ---------------------------------------------------------------- encoding

enum class SpeedUnit { KilometresPerHour, MilesPerHour };

struct CategoryBitmap {
    std::string category;
    Bitmap bitmap;
};

struct EncodeOptions {
    // iconv's name of the code page the texts are written in: a Windows code page
    // ("WINDOWS-1252", "CP1250") or "UTF-8".
    std::string codePage = "WINDOWS-1252";
    // Seconds since 1970-01-01 UTC. Devices tell files apart by it, so the caller
    // gives every file it writes a time of its own.
    std::int64_t creationTime = 0;
    // The category of POIs without one, and the name of the file's one group.
    std::string defaultCategory;
    // With alerts on, a POI without its own proximity gets defaultProximity (when
    // set), and one without its own speed gets the speed of a "@NN" suffix of its
    // name, in speedUnit. A POI's own proximity and speed are written either way.
    bool alerts = false;
    std::optional<double> defaultProximity;  // metres
    SpeedUnit speedUnit = SpeedUnit::KilometresPerHour;
    // The icon of every category without one of its own; none shows the device's.
    std::optional<Bitmap> defaultBitmap;
    std::vector<CategoryBitmap> categoryBitmaps;
};

struct Encoded {
    std::string bytes;
    // What the file could not hold as given (texts cut, characters replaced,
    // values limited), one sentence each: the caller reports them and does not
    // end with plain success.
    std::vector<std::string> changes;
    std::optional<std::string> error;  // set when nothing could be written
};

// The longest text written, in bytes: a text's length field has 16 bits, and
// readers in use read the 32-bit size of a translated text as a signed 16-bit
// number, so a longer text would make the rest of its record unreadable there.
inline constexpr std::size_t kMaxTextBytes = 32763;
// At most this many POIs go in one area; larger sets are split in two at the
// median, north-south and east-west by turns, so that a device reads only the
// areas near it.
inline constexpr std::size_t kPoisPerArea = 128;

// Encodes the POIs as one group with a category record per category, in
// first-seen order, and a bitmap record per distinct icon. The POIs are written
// in area order, which is their order when they fit in one area.
Encoded Encode(std::span<const Poi> pois, const EncodeOptions& options);

// The speed of a "@NN" suffix of a name ("Camera@50"), in the unit given, as
// metres per second; none when the name has no such suffix or it is zero.
std::optional<double> SpeedOfName(std::string_view name, SpeedUnit unit);

}  // namespace wms::gpi
