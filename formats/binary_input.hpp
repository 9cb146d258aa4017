#pragma once
// Reading the byte-level formats (.ov2, .psp): little-endian fields taken from an
// InputFile in small fixed pieces, and the one report of a file that ends inside
// a record.
//
// Nothing here sizes a buffer or an index by a value from the file: lengths from
// the file only say how many bytes to consume, and skipping stops at the end of
// the file.

#include <cstdint>
#include <string_view>

#include "core/file_io.hpp"

namespace wms {

class RecordReader {
public:
    explicit RecordReader(InputFile& in);

    // Each reads a whole field or returns false when the file ends first.
    bool read(void* buffer, std::size_t n);
    bool readInt8(std::int8_t& value);
    bool readInt32(std::int32_t& value);
    bool readDouble(double& value);
    bool skip(std::uint64_t n);

    // Bytes consumed so far: the offset of the next byte.
    std::uint64_t offset() const { return in_.offset(); }
    // Counts a record (or pin) from 1, for the reports about it.
    void beginRecord() { in_.beginRecord(); }

    // Reports once, in a "Data Error" box naming the file, that the file ends
    // inside `part` ("a record", "a pin", "the header") which began at byte offset
    // partStart, and that it is left out; sets reporter.stopRequested(). Stays silent when the
    // short read was a read failure that the file layer has already reported.
    void reportCutShort(std::string_view part, std::uint64_t partStart);

    // Whether a position is one: a longitude within -180 to 180 and a latitude
    // within -90 to 90 (not a number is neither). Otherwise reports in a "Data
    // Error" box naming the file that `part` ("a record", "a pin") beginning at
    // byte offset partStart holds no position and is left out; sets reporter.stopRequested().
    bool checkPosition(std::string_view part, std::uint64_t partStart, double longitude, double latitude);

private:
    InputFile& in_;
};

// Little-endian decoding of bytes already read.
std::int32_t LittleEndianInt32(const unsigned char* bytes);
double LittleEndianDouble(const unsigned char* bytes);

}  // namespace wms
