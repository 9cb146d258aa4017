#include "formats/zip_archive.hpp"

#include <sys/mman.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/text_encoding.hpp"

namespace wms::zip {
namespace {

// ---------------------------------------------------------------- messages

// A member's name as a message shows it: quoted, control characters as '?',
// long names cut.
std::string Shown(std::string_view name) {
    constexpr std::size_t kShown = 80;
    std::string shown = "\"";
    for (const char c : name.substr(0, kShown)) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    if (name.size() > kShown) shown += "...";
    return shown + "\"";
}

// A number of bytes as a limit is stated: "256 MiB", "64 KiB" or "100 bytes".
std::string Bytes(std::uint64_t count) {
    if (count >= (1u << 20) && count % (1u << 20) == 0) return std::to_string(count >> 20) + " MiB";
    if (count >= (1u << 10) && count % (1u << 10) == 0) return std::to_string(count >> 10) + " KiB";
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string LibraryReason(zip_error_t* error) { return zip_error_strerror(error); }

// Why an archive cannot be opened.
std::string OpenFailure(zip_error_t* error) {
    switch (zip_error_code_zip(error)) {
        case ZIP_ER_NOZIP: return "The file is no zip archive";
        case ZIP_ER_INCONS: return "The zip archive is damaged: its directory does not match its entries";
        case ZIP_ER_MEMORY: return "There is not enough memory to open the zip archive";
        default: return "The zip archive cannot be read: " + LibraryReason(error);
    }
}

// Why a member cannot be read.
std::string ReadFailure(std::string_view name, zip_error_t* error) {
    const std::string member = "The member " + Shown(name) + " of the zip archive";
    switch (zip_error_code_zip(error)) {
        case ZIP_ER_CRC: return member + " is damaged: its checksum does not match its contents";
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
        case ZIP_ER_ENCRNOTSUPP: return member + " is encrypted; encrypted members are not read";
        case ZIP_ER_COMPNOTSUPP: return member + " is packed by a method that cannot be unpacked here";
        case ZIP_ER_MEMORY: return "There is not enough memory to read " + member;
        default: return member + " is damaged: " + LibraryReason(error);
    }
}

// A member that unpacks beyond a limit, by the size it states or the bytes it gave.
std::string Bomb(std::string_view name, std::uint64_t limit, bool total) {
    return (total ? "Reading the member " + Shown(name) + " unpacks more than " + Bytes(limit) +
                        " from the zip archive in all, the most read from one archive"
                  : "The member " + Shown(name) + " of the zip archive unpacks to more than " + Bytes(limit) +
                        ", the most read from one member") +
           ": the archive is refused as a possible zip bomb";
}

// Asks for the whole huge pages inside the room just reserved (untouched yet)
// to be given as huge pages: a document of many megabytes then costs a few page
// faults instead of one per 4 KiB, which on virtual machines cost more than
// unpacking the bytes. A hint; ordinary pages work the same.
void AdviseHugePages(char* data, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// ---------------------------------------------------------------- writing

// Why a member's name cannot go into an archive, empty when it can. Names
// are written as given, so they must be relative paths that stay inside the
// archive's own tree for every program that unpacks it.
std::string NameFault(std::string_view name) {
    if (name.empty()) return "a member has no name";
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
        return "the member name " + Shown(name) + " holds a NUL or a backslash";
    }
    if (!IsUtf8(name)) return "the member name " + Shown(name) + " is not UTF-8";
    if (name.front() == '/' || (name.size() >= 2 && name[1] == ':')) {
        return "the member name " + Shown(name) + " is an absolute path";
    }
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return "the member name " + Shown(name) + " climbs out with \"..\"";
        start = end + 1;
    }
    return {};
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The bytes a buffer source holds after its archive was written into it.
std::optional<std::string> SourceBytes(zip_source_t* source, std::string& error) {
    if (zip_source_is_deleted(source)) return std::string();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_open(source) < 0) {
        error = "The zip archive cannot be made: " + LibraryReason(zip_source_error(source));
        return std::nullopt;
    }
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t count = zip_source_read(source, chunk, sizeof chunk);
        if (count < 0) {
            error = "The zip archive cannot be made: " + LibraryReason(zip_source_error(source));
            zip_source_close(source);
            return std::nullopt;
        }
        if (count == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    zip_source_close(source);
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------- reading

struct Archive::State {
    std::string bytes;  // the archive's bytes: the library reads them in place
    Limits limits;
    zip_t* archive = nullptr;
    ~State() {
        if (archive) zip_discard(archive);
    }
};

Archive::Archive(std::unique_ptr<State> state) : state_(std::move(state)) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

const Member* Archive::find(std::string_view name) const {
    const auto found =
        std::find_if(members_.begin(), members_.end(), [&](const Member& member) { return member.name == name; });
    return found == members_.end() ? nullptr : &*found;
}

ReadResult Archive::read(std::string_view name, std::uint64_t most) {
    ReadResult result;
    const Member* member = find(name);
    if (member == nullptr) {
        result.error = "The zip archive has no member " + Shown(name);
        return result;
    }
    if (member->isFolder) {
        result.error = "The member " + Shown(name) + " of the zip archive is a folder";
        return result;
    }
    const Limits& limits = state_->limits;
    const std::uint64_t left = limits.totalBytes - std::min(unpacked_, limits.totalBytes);
    const bool totalBinds = left < limits.memberBytes && left <= most;
    const bool mostBinds = most < limits.memberBytes && most < left;
    const std::uint64_t allowed = std::min({limits.memberBytes, left, most});
    const std::uint64_t limit = mostBinds ? most : totalBinds ? limits.totalBytes : limits.memberBytes;
    // Refused at once when the archive says so; otherwise the bytes are counted as
    // they come, since the sizes an archive states need not be true.
    if (member->size > allowed) {
        result.error = Bomb(name, limit, totalBinds);
        result.beyondLimit = true;
        return result;
    }
    const auto index = static_cast<zip_uint64_t>(member - members_.data());
    zip_file_t* file = zip_fopen_index(state_->archive, index, 0);
    if (file == nullptr) {
        result.error = ReadFailure(name, zip_get_error(state_->archive));
        return result;
    }
    // Room is made at once for the size the archive states as far as that is
    // believable: within the limits, and within what the archive's own bytes
    // unpack to at a high ratio, so that a false size costs at most a bounded
    // multiple of the real input. Beyond it the bytes grow as they are unpacked.
    constexpr std::uint64_t kBelievableRatio = 64;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min({member->size, allowed, kBelievableRatio * state_->bytes.size()})));
    AdviseHugePages(bytes.data(), bytes.capacity());
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t count = zip_fread(file, chunk, sizeof chunk);
        if (count < 0) {
            result.error = ReadFailure(name, zip_file_get_error(file));
            break;
        }
        if (count == 0) break;
        if (static_cast<std::uint64_t>(count) > allowed - bytes.size()) {
            result.error = Bomb(name, limit, totalBinds);
            result.beyondLimit = true;
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    zip_fclose(file);
    unpacked_ += bytes.size();
    if (!result.error && bytes.size() != member->size) {
        result.error = "The member " + Shown(name) + " of the zip archive is damaged: it states " +
                       std::to_string(member->size) + " bytes but unpacks to " + std::to_string(bytes.size());
    }
    if (!result.error) result.bytes = std::move(bytes);
    return result;
}

Opened Open(std::string bytes, const Limits& limits) {
    Opened opened;
    if (bytes.empty()) {
        opened.error = "The file is empty: it holds no zip archive";
        return opened;
    }
    auto state = std::make_unique<Archive::State>();
    state->bytes = std::move(bytes);
    state->limits = limits;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(state->bytes.data(), state->bytes.size(), 0, &error);
    if (source == nullptr) {
        opened.error = OpenFailure(&error);
        zip_error_fini(&error);
        return opened;
    }
    state->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (state->archive == nullptr) {
        zip_source_free(source);
        opened.error = OpenFailure(&error);
        zip_error_fini(&error);
        return opened;
    }
    zip_error_fini(&error);

    std::vector<Member> members;
    const zip_int64_t count = zip_get_num_entries(state->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(state->archive, static_cast<zip_uint64_t>(i), 0, &stat) < 0 ||
            (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            opened.error = OpenFailure(zip_get_error(state->archive));
            return opened;
        }
        Member& member = members.emplace_back();
        member.name = stat.name;
        member.size = stat.size;
        member.isFolder = !member.name.empty() && member.name.back() == '/';
    }
    Archive archive(std::move(state));
    archive.members_ = std::move(members);
    opened.archive.emplace(std::move(archive));
    return opened;
}

Written Write(std::span<const NewMember> members, std::int64_t modified) {
    Written written;
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::string fault = NameFault(members[i].name);
        for (std::size_t j = 0; fault.empty() && j < i; ++j) {
            if (members[j].name == members[i].name) fault = "the member name " + Shown(members[i].name) + " is given twice";
        }
        if (!fault.empty()) {
            written.error = "The zip archive cannot be made: " + fault;
            return written;
        }
    }
    // The archive is written into a buffer source the library owns; kept past
    // the close, its bytes are then read back out.
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> source(zip_source_buffer_create(nullptr, 0, 0, &error));
    std::unique_ptr<zip_t, ArchiveCloser> archive;
    if (source) archive.reset(zip_open_from_source(source.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        written.error = "The zip archive cannot be made: " + LibraryReason(&error);
        zip_error_fini(&error);
        return written;
    }
    zip_error_fini(&error);
    zip_source_keep(source.get());  // the archive holds it now; it must outlive the close

    const auto failed = [&](zip_error_t* reason) {
        written.error = "The zip archive cannot be made: " + LibraryReason(reason);
        return written;
    };
    for (const NewMember& member : members) {
        zip_source_t* data = zip_source_buffer(archive.get(), member.bytes.data(), member.bytes.size(), 0);
        if (data == nullptr) return failed(zip_get_error(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), member.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            return failed(zip_get_error(archive.get()));
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive.get(), at, ZIP_CM_DEFLATE, 9) < 0 ||
            zip_file_set_mtime(archive.get(), at, static_cast<time_t>(modified), 0) < 0) {
            return failed(zip_get_error(archive.get()));
        }
    }
    if (members.empty()) {
        // The library writes nothing at all for an archive of no members; the
        // format's empty archive is its end record alone.
        written.bytes = std::string("PK\x05\x06", 4) + std::string(18, '\0');
        return written;
    }
    if (zip_close(archive.get()) < 0) return failed(zip_get_error(archive.get()));
    archive.release();  // closed: the library has freed it
    std::string reason;
    std::optional<std::string> bytes = SourceBytes(source.get(), reason);
    if (!bytes) {
        written.error = reason;
        return written;
    }
    written.bytes = std::move(*bytes);
    return written;
}

}  // namespace wms::zip
