#pragma once
// GeoJSON (RFC 7946): the text of a whole document to a list of points and back.
// The reader and writer of the format table wrap these two functions; the codec
// itself touches no file, no table and no global.
//
// Reading takes the points of a document whatever its top level is: a
// FeatureCollection, a single Feature, or a bare geometry. A Point gives one
// point, a MultiPoint one per position, a GeometryCollection the points of the
// geometries it holds (collections nest). A position is longitude, latitude and
// an optional elevation in metres; further numbers are allowed and ignored.
// Other geometries (LineString, Polygon and their Multi forms) are counted and
// left out, and so are features without a position (a null geometry, empty
// coordinates).
//
// A feature's properties give every point it holds its texts, the first that is
// there of each list (a string, or a number as it is written):
//
//   | field     | properties, first found wins                                        |
//   |-----------|---------------------------------------------------------------------|
//   | name      | name, Name, title, Title, location.name, Location["Business Name"]  |
//   | comment   | description, Description, desc, cmt, location.address,              |
//   |           | Location.Address                                                    |
//   | category  | category                                                            |
//   | symbol    | symbol, marker-symbol, sym                                          |
//   | elevation | the position's third number, else ele (a number or numeric string)  |
//
// The location and Location objects are the two forms of a map service's export
// of saved places. That export marks a place it has no position for with the
// position 0, 0: such a place (a feature with a "google_maps_url" or
// "Google Maps URL" property at 0, 0) is counted as without a position.
//
// The whole document is checked as JSON, including the members the codec does
// not use, and must be UTF-8 (a byte order mark at the start is allowed).
// A document that names a coordinate reference system ("crs", from before RFC
// 7946) other than WGS84 longitude and latitude is refused.
//
// Writing gives one FeatureCollection, one Feature per line, each a Point with
// longitude first and the elevation as the third number when there is one, and
// only the properties the point holds: name, description (the comment),
// category, symbol.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wms::geojson {

// One point. Positions are held as the POI table holds them, as 32-bit floats;
// texts are UTF-8, empty when absent.
struct Point {
    float longitude = 0.0f;  // degrees, east positive, -180 to 180
    float latitude = 0.0f;   // degrees, north positive, -90 to 90
    std::optional<float> elevation;  // metres
    std::string name;
    std::string comment;
    std::string category;
    std::string symbol;
    bool operator==(const Point&) const = default;
};

// ---------------------------------------------------------------- limits

// The largest document read, in bytes: the parser indexes the whole text at
// once and takes a few times its size in memory.
inline constexpr std::size_t kMaxTextBytes = std::size_t{256} << 20;
// The deepest nesting of arrays and objects read anywhere in a document. A
// point file needs about ten levels; the limit keeps the walk of a hostile
// document short of the stack's end.
inline constexpr int kMaxDepth = 64;
// Spare bytes the decoder needs after the text: a text whose string has this
// much capacity beyond its size is parsed where it is, without a copy.
inline constexpr std::size_t kPadding = 64;

// ---------------------------------------------------------------- decoding

// What is wrong with a document and where: the line and column (both from 1,
// the column in characters) of the value that is wrong, or 0 and 0 when the
// fault is the document as a whole (its size).
struct Error {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string message;  // one sentence saying what is wrong, without the place
};

// "line 3, column 14: " and the message (the message alone without a place).
std::string Describe(const Error& error);

struct Decoded {
    std::vector<Point> points;  // in document order; on an error, the points before it
    // Geometries that are not points (LineString, Polygon, ...), counted one for
    // each, a Multi form once; and features or geometries without a position.
    std::size_t otherGeometries = 0;
    std::size_t withoutPosition = 0;
    // What reading left out or could not take as it stands (the counts above,
    // an ele that is no number), one sentence each; the document itself is sound.
    std::vector<std::string> changes;
    bool stopped = false;  // DecodeEach: take asked to stop
    std::optional<Error> error;
};

// Decodes a whole document. Text that is no JSON, a document deeper than
// kMaxDepth or larger than kMaxTextBytes, a top level that is no GeoJSON object,
// and a position that is not two numbers in range (longitude -180 to 180,
// latitude -90 to 90, an elevation within a float's range) are errors.
// Pass the text by std::move: with kPadding spare capacity it is not copied.
Decoded Decode(std::string text);

// The same, handing each point to take as it is read instead of gathering them
// (the returned points stay empty); decoding stops when take returns false, for
// a caller whose table is full. The point is only valid during the call.
Decoded DecodeEach(std::string text, const std::function<bool(const Point&)>& take);

// The same for size bytes of text the caller holds, followed by at least
// kPadding more that may be read (what they hold does not matter): a buffer
// with room to spare, or a file mapped into memory whose last page has room.
// Nothing is copied.
Decoded DecodeEach(const char* text, std::size_t size, std::size_t readable,
                   const std::function<bool(const Point&)>& take);

// ---------------------------------------------------------------- encoding

struct Encoded {
    std::string text;
    // What the document could not hold as given (a text that is not UTF-8, with
    // each bad byte replaced by U+FFFD; an elevation that is no finite number,
    // left out), one sentence each: the caller reports them.
    std::vector<std::string> changes;
    std::optional<std::string> error;  // set when nothing could be written
};

// Encodes the points as one FeatureCollection. Numbers are written without the
// process locale, in the shortest form that reads back to the same float (1e-07
// and 1e+30 in the scientific form). A
// position that is not finite or out of range is an error naming the point.
Encoded Encode(std::span<const Point> points);

}  // namespace wms::geojson
