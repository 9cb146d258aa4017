#pragma once
// Zip archives held in memory, for KMZ: the bytes of a whole archive opened and
// its members read by name, and an archive made from named members. Nothing here
// touches a file: a member's name is only ever compared with the names asked
// for, never turned into a path.
//
// Reading is bounded: a member that unpacks to more than Limits::memberBytes, or
// reads that together unpack to more than Limits::totalBytes, are refused (a zip
// bomb), counting the bytes actually unpacked as well as the sizes the archive
// states. A member's stored checksum is checked when it has been read whole.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wms::zip {

// The most one member may unpack to, and all the members read from one archive
// together (a KML document of a million placemarks is some 300 MiB).
inline constexpr std::uint64_t kMaxMemberBytes = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kMaxTotalBytes = std::uint64_t{512} << 20;

struct Limits {
    std::uint64_t memberBytes = kMaxMemberBytes;
    std::uint64_t totalBytes = kMaxTotalBytes;
};

struct Member {
    std::string name;          // as the archive names it, as UTF-8
    std::uint64_t size = 0;    // the unpacked size the archive states
    bool isFolder = false;     // a name that ends in '/'
};

struct Opened;

struct ReadResult {
    std::string bytes;
    std::optional<std::string> error;  // a sentence naming the member; bytes then empty
    bool beyondLimit = false;          // the error is that the member unpacks beyond a limit
};

class Archive {
public:
    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    ~Archive();

    // The members in the order of the archive's central directory.
    const std::vector<Member>& members() const { return members_; }
    // The first member of exactly this name.
    const Member* find(std::string_view name) const;
    // Reads a member whole into memory; an error when there is none of that
    // name, it is encrypted, packed in a way the library cannot unpack, damaged
    // (its checksum or sizes do not match), or beyond the limits, or beyond
    // most bytes when that is given.
    ReadResult read(std::string_view name, std::uint64_t most = UINT64_MAX);
    // Bytes unpacked by the reads so far, counted against Limits::totalBytes.
    std::uint64_t unpacked() const { return unpacked_; }

private:
    struct State;
    friend Opened Open(std::string bytes, const Limits& limits);
    explicit Archive(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
    std::vector<Member> members_;
    std::uint64_t unpacked_ = 0;
};

struct Opened {
    std::optional<Archive> archive;
    std::string error;  // set when archive is not: why the bytes are no archive
};

// Opens the archive the bytes hold (the archive keeps them). Empty bytes, bytes
// that are no zip archive, and an archive whose directory does not match its
// entries are errors.
Opened Open(std::string bytes, const Limits& limits = {});

// ---------------------------------------------------------------- writing

struct NewMember {
    std::string name;  // UTF-8; "folder/file.png" for a member in a folder
    std::string_view bytes;
};

struct Written {
    std::string bytes;
    std::optional<std::string> error;
};

// 1980-01-02 00:00 UTC: the zip format's first day, a day in so that the
// local time the format stores is still in 1980 in every time zone.
inline constexpr std::int64_t kEarliestTime = 315619200;

// Makes an archive of the members in the order given, each deflated, each
// stamped with modified (seconds since 1970-01-01 UTC, stored as the local time
// the format holds). An empty name, a name that is absolute or climbs out with
// "..", a name given twice, and a name with a backslash or NUL are errors.
Written Write(std::span<const NewMember> members, std::int64_t modified = kEarliestTime);

}  // namespace wms::zip
