// Zip archives in memory: random member lists written and read back, zip bombs
// by stated and by real size, hostile member names, damaged and empty archives,
// the KMZ fixtures, and unzip as a peer that tests what we write.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats/zip_archive.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using zip::NewMember;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

std::string ArchiveOf(const std::vector<NewMember>& members) {
    zip::Written written = zip::Write(members);
    EXPECT_FALSE(written.error) << *written.error;
    return written.bytes;
}

zip::Archive OpenOk(std::string bytes, const zip::Limits& limits = {}) {
    zip::Opened opened = zip::Open(std::move(bytes), limits);
    EXPECT_TRUE(opened.archive) << opened.error;
    if (!opened.archive) return std::move(*zip::Open(ArchiveOf({})).archive);
    return std::move(*opened.archive);
}

std::string ReadOk(zip::Archive& archive, std::string_view name) {
    zip::ReadResult read = archive.read(name);
    EXPECT_FALSE(read.error) << *read.error;
    return read.bytes;
}

std::vector<std::string> NamesOf(const zip::Archive& archive) {
    std::vector<std::string> names;
    for (const zip::Member& member : archive.members()) names.push_back(member.name);
    return names;
}

// ---------------------------------------------------------------- archives made by hand

void Put16(std::string& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}
std::string Le16(std::uint32_t value) {
    std::string bytes(2, '\0');
    Put16(bytes, 0, value);
    return bytes;
}
std::string Le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    Put32(bytes, 0, value);
    return bytes;
}

std::uint32_t Crc32(std::string_view bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[i] = c;
        }
        return made;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char b : bytes) crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// An archive of stored (unpacked) members with any names at all, laid out by
// the zip format: local headers with the data, the central directory, the end
// record.
std::string StoredArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string body, directory;
    for (const auto& [name, data] : members) {
        const std::string common = Le16(0) + Le16(0) + Le16(0) + Le16(0x21) + Le32(Crc32(data)) +
                                   Le32(static_cast<std::uint32_t>(data.size())) +
                                   Le32(static_cast<std::uint32_t>(data.size())) +
                                   Le16(static_cast<std::uint32_t>(name.size())) + Le16(0);
        directory += Le32(0x02014b50) + Le16(20) + Le16(20) + common + Le16(0) + Le16(0) + Le16(0) + Le32(0) +
                     Le32(static_cast<std::uint32_t>(body.size())) + name;
        body += Le32(0x04034b50) + Le16(20) + common + name + data;
    }
    const auto count = static_cast<std::uint32_t>(members.size());
    return body + directory + Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(count) + Le16(count) +
           Le32(static_cast<std::uint32_t>(directory.size())) + Le32(static_cast<std::uint32_t>(body.size())) + Le16(0);
}

// The offsets of the first member's local header and central directory entry.
struct HeaderPlaces {
    std::size_t local = 0, central = 0;
};
HeaderPlaces PlacesOf(const std::string& archive) {
    HeaderPlaces places;
    places.local = archive.find(std::string("PK\x03\x04", 4));
    places.central = archive.find(std::string("PK\x01\x02", 4));
    EXPECT_NE(places.local, std::string::npos);
    EXPECT_NE(places.central, std::string::npos);
    return places;
}

// A field of the first member, at its offset in the local header and in the
// central directory entry; edits set both alike, so that the archive stays
// consistent and only the member itself is wrong.
struct HeaderField {
    std::size_t local, central, width;
};
constexpr HeaderField kFlags{6, 8, 2}, kMethod{8, 10, 2}, kCrc{14, 16, 4}, kStatedSize{22, 24, 4};

void SetField(std::string& archive, HeaderField field, std::uint32_t value) {
    const HeaderPlaces places = PlacesOf(archive);
    const auto put = field.width == 2 ? Put16 : Put32;
    put(archive, places.local + field.local, value);
    put(archive, places.central + field.central, value);
}
void FlipDataByte(std::string& archive) {
    const HeaderPlaces places = PlacesOf(archive);
    const std::size_t nameLength = static_cast<unsigned char>(archive[places.local + 26]) |
                                   static_cast<unsigned char>(archive[places.local + 27]) << 8;
    archive[places.local + 30 + nameLength + 2] ^= 0x55;
}

// ---------------------------------------------------------------- round trips

std::string RandomName(std::mt19937& random) {
    static const std::vector<std::string> pieces = {"doc", ".kml", "files/", "icon", ".png", " ", "\xC3\xA9",
                                                    "\xE6\x9D\xB1", "-", "_", "0", "a.b", "(1)", "#"};
    std::string name;
    const int count = std::uniform_int_distribution<int>(1, 6)(random);
    for (int i = 0; i < count; ++i) name += pieces[random() % pieces.size()];
    while (!name.empty() && name.back() == '/') name.pop_back();  // a name ending in '/' is a folder
    return name.empty() ? "x" : name;
}

std::string RandomBytes(std::mt19937& random) {
    const std::size_t size = random() % 4 == 0 ? 0 : std::uniform_int_distribution<std::size_t>(1, 70000)(random);
    std::string bytes(size, '\0');
    const bool repetitive = random() % 2;
    for (char& b : bytes) b = static_cast<char>(repetitive ? "<kml>"[random() % 5] : random());
    return bytes;
}

TEST(ZipArchive, RandomMemberListsReadBackInOrder) {
    std::mt19937 random(1024);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> names, contents;
        const int count = std::uniform_int_distribution<int>(0, 9)(random);
        while (static_cast<int>(names.size()) < count) {
            std::string name = RandomName(random);
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            names.push_back(name);
            contents.push_back(RandomBytes(random));
        }
        std::vector<NewMember> members;
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            members.push_back({names[i], contents[i]});
            total += contents[i].size();
        }
        zip::Archive archive = OpenOk(ArchiveOf(members));
        EXPECT_EQ(NamesOf(archive), names);
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(archive.members()[i].size, contents[i].size());
            EXPECT_EQ(ReadOk(archive, names[i]), contents[i]) << names[i];
        }
        EXPECT_EQ(archive.unpacked(), total);
    }
}

TEST(ZipArchive, AnArchiveOfNoMembersIsTheEndRecordAlone) {
    const std::string empty = ArchiveOf({});
    EXPECT_EQ(empty, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const zip::Archive archive = OpenOk(empty);
    EXPECT_TRUE(archive.members().empty());
}

bool HaveUnzip() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    status = pclose(pipe);
    return output;
}

// unzip tests every member of what we write (checksums, sizes, structure) and
// lists the members in the order they were given: doc.kml first for KMZ.
TEST(ZipArchive, UnzipAcceptsWhatWeWrite) {
    if (!HaveUnzip()) GTEST_SKIP() << "unzip not installed: the peer test is skipped";
    const test::TestFolder folder;
    std::mt19937 random(7);
    const std::string icon = RandomBytes(random), kml(50000, 'k');
    const std::string path = folder.write("ours.kmz", ArchiveOf({{"doc.kml", kml},
                                                                 {"files/icon.png", icon},
                                                                 {"files/caf\xC3\xA9 2.png", ""},
                                                                 {"files/x.kml", "<kml/>"}}));
    int status = -1;
    const std::string tested = RunCommand("unzip -t '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << tested;
    EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
    const std::string listed = RunCommand("unzip -Z1 '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << listed;
    EXPECT_EQ(listed, "doc.kml\nfiles/icon.png\nfiles/caf\xC3\xA9 2.png\nfiles/x.kml\n");
    const std::string verbose = RunCommand("unzip -v '" + path + "' 2>&1", status);
    EXPECT_NE(verbose.find("Defl:"), std::string::npos) << "members are deflated:\n" << verbose;
}

// ---------------------------------------------------------------- zip bombs

// A member of a few KiB that truly unpacks to 8 MiB, against a 1 MiB limit:
// refused once the bytes unpacked pass the limit, holding no more than it.
TEST(ZipBomb, AMemberThatUnpacksBeyondTheLimitIsRefused) {
    const std::string bomb = ArchiveOf({{"doc.kml", std::string(8 * kMiB, ' ')}});
    ASSERT_LT(bomb.size(), 64 * 1024u);
    zip::Archive archive = OpenOk(bomb, {kMiB, 4 * kMiB});
    const zip::ReadResult read = archive.read("doc.kml");
    ASSERT_TRUE(read.error);
    EXPECT_EQ(*read.error,
              "The member \"doc.kml\" of the zip archive unpacks to more than 1 MiB, the most read from one member: "
              "the archive is refused as a possible zip bomb");
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_EQ(archive.unpacked(), 0u);
}

// The same member with its stated size edited down to 100 bytes: the bytes it
// actually gives are counted, not the size it states.
TEST(ZipBomb, AMemberThatUnderstatesItsSizeIsCountedByItsBytes) {
    std::string bomb = ArchiveOf({{"doc.kml", std::string(8 * kMiB, ' ')}});
    SetField(bomb, kStatedSize, 100);
    zip::Archive archive = OpenOk(bomb, {kMiB, 4 * kMiB});
    ASSERT_EQ(archive.members()[0].size, 100u);
    const zip::ReadResult read = archive.read("doc.kml");
    ASSERT_TRUE(read.error);
    EXPECT_NE(read.error->find("\"doc.kml\" of the zip archive unpacks to more than 1 MiB"), std::string::npos)
        << *read.error;
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_LE(archive.unpacked(), kMiB);
}

// A read given its own bound (an icon's) stops at it, whether the member states
// its size or understates it, says so, and unpacks no more than the bound.
TEST(ZipBomb, AReadBoundedBelowTheLimitsStopsAtItsBound) {
    for (const bool understated : {false, true}) {
        SCOPED_TRACE(understated ? "size understated" : "size stated");
        std::string archiveBytes = ArchiveOf({{"files/icon.png", std::string(3 * kMiB, 'i')}});
        if (understated) SetField(archiveBytes, kStatedSize, 100);
        zip::Archive archive = OpenOk(archiveBytes);
        const zip::ReadResult read = archive.read("files/icon.png", kMiB);
        ASSERT_TRUE(read.error);
        EXPECT_TRUE(read.beyondLimit);
        EXPECT_NE(read.error->find("unpacks to more than 1 MiB"), std::string::npos) << *read.error;
        EXPECT_TRUE(read.bytes.empty());
        EXPECT_LE(archive.unpacked(), kMiB);
    }
    zip::Archive archive = OpenOk(ArchiveOf({{"files/icon.png", "png"}}));
    const zip::ReadResult small = archive.read("files/icon.png", kMiB);
    EXPECT_FALSE(small.error);
    EXPECT_FALSE(small.beyondLimit);
    EXPECT_EQ(small.bytes, "png");
}

// A member that states it unpacks to 4 GiB is refused under the default
// limits before anything is unpacked.
TEST(ZipBomb, AMemberThatStatesAHugeSizeIsRefusedUnread) {
    std::string bomb = ArchiveOf({{"files/x.kml", "<kml/>"}});
    SetField(bomb, kStatedSize, 0xFFFFFFF0u);
    zip::Archive archive = OpenOk(bomb);
    const zip::ReadResult read = archive.read("files/x.kml");
    ASSERT_TRUE(read.error);
    EXPECT_EQ(*read.error,
              "The member \"files/x.kml\" of the zip archive unpacks to more than 256 MiB, the most read from one "
              "member: the archive is refused as a possible zip bomb");
    EXPECT_EQ(archive.unpacked(), 0u);
}

// Members each within their limit, read until together they would pass the
// archive's: the one that would is refused, naming it and the limit.
TEST(ZipBomb, ReadsTogetherAreBoundedByTheTotalLimit) {
    const std::string part(700 * 1024, 'p');
    zip::Archive archive = OpenOk(ArchiveOf({{"a.kml", part}, {"b.kml", part}, {"c.kml", part}}), {kMiB, 2 * kMiB});
    EXPECT_EQ(ReadOk(archive, "a.kml"), part);
    EXPECT_EQ(ReadOk(archive, "b.kml"), part);
    const zip::ReadResult third = archive.read("c.kml");
    ASSERT_TRUE(third.error);
    EXPECT_EQ(*third.error,
              "Reading the member \"c.kml\" unpacks more than 2 MiB from the zip archive in all, the most read from "
              "one archive: the archive is refused as a possible zip bomb");
    EXPECT_EQ(archive.unpacked(), 2 * part.size());
}

// ---------------------------------------------------------------- names

// Names that would climb out of a folder or start at the root are kept as the
// archive states them and read by exactly that name, never made into paths.
TEST(ZipNames, HostileNamesAreReadByNameAndNeverMadePaths) {
    const std::vector<std::pair<std::string, std::string>> members = {
        {"../evil.kml", "climbs"}, {"/etc/passwd", "absolute"}, {"files/../../up.kml", "climbs twice"},
        {"C:\\Windows\\x.kml", "a drive"}, {"files/", ""}, {"doc.kml", "<kml/>"}};
    // Run from an empty folder inside the test's own, to see that nothing lands
    // in or beside it.
    const test::TestFolder folder;
    std::filesystem::create_directories(folder.path() / "inner");
    struct WorkingFolder {
        std::filesystem::path before = std::filesystem::current_path();
        explicit WorkingFolder(const std::filesystem::path& path) { std::filesystem::current_path(path); }
        ~WorkingFolder() { std::filesystem::current_path(before); }
    } working(folder.path() / "inner");
    zip::Archive archive = OpenOk(StoredArchive(members));
    std::vector<std::string> names;
    for (const auto& [name, data] : members) names.push_back(name);
    EXPECT_EQ(NamesOf(archive), names);
    for (const auto& [name, data] : members) {
        if (name.back() == '/') continue;
        EXPECT_EQ(ReadOk(archive, name), data) << name;
    }
    const zip::ReadResult folderRead = archive.read("files/");
    ASSERT_TRUE(folderRead.error);
    EXPECT_EQ(*folderRead.error, "The member \"files/\" of the zip archive is a folder");
    EXPECT_EQ(archive.find("evil.kml"), nullptr) << "names are not made into paths and cleaned";
    EXPECT_EQ(archive.find("up.kml"), nullptr);
    const zip::ReadResult missing = archive.read("etc/passwd");
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(*missing.error, "The zip archive has no member \"etc/passwd\"");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "inner")) << "nothing was written";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ZipNames, WriteRefusesNamesThatLeaveTheArchive) {
    const struct {
        std::vector<std::string> names;
        const char* fault;
    } cases[] = {
        {{""}, "a member has no name"},
        {{"../x.kml"}, "\"../x.kml\" climbs out with \"..\""},
        {{"files/../../x.kml"}, "climbs out"},
        {{"files/.."}, "climbs out"},
        {{"/abs.kml"}, "\"/abs.kml\" is an absolute path"},
        {{"C:x.kml"}, "is an absolute path"},
        {{"files\\x.kml"}, "holds a NUL or a backslash"},
        {{std::string("a\0b", 3)}, "holds a NUL or a backslash"},
        {{"caf\xE9.png"}, "is not UTF-8"},
        {{"doc.kml", "files/i.png", "doc.kml"}, "\"doc.kml\" is given twice"},
    };
    for (const auto& bad : cases) {
        std::vector<NewMember> members;
        for (const std::string& name : bad.names) members.push_back({name, "data"});
        const zip::Written written = zip::Write(members);
        ASSERT_TRUE(written.error) << bad.fault;
        EXPECT_NE(written.error->find(bad.fault), std::string::npos) << *written.error;
        EXPECT_TRUE(written.bytes.empty());
    }
    // Dots inside names are not a climb.
    EXPECT_FALSE(zip::Write(std::vector<NewMember>{{"..a/b..kml", "x"}, {"files/.hidden", "y"}}).error);
}

// ---------------------------------------------------------------- damage

TEST(ZipDamage, ArchivesThatCannotBeOpenedSayWhy) {
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "The file is empty: it holds no zip archive"},
        {"text", "<kml>not a zip</kml>", "The file is no zip archive"},
        {"only the local header signature", std::string("PK\x03\x04", 4) + std::string(40, '\0'),
         "The file is no zip archive"},
    };
    for (const auto& bad : cases) {
        const zip::Opened opened = zip::Open(bad.bytes);
        EXPECT_FALSE(opened.archive) << bad.what;
        EXPECT_EQ(opened.error, bad.error) << bad.what;
    }
}

// Each fault of one member's headers or data, made so that the archive itself
// still opens: reading the member says what is wrong with it.
TEST(ZipDamage, DamagedMembersAreRefusedWithTheirName) {
    const std::string text(20000, 'k');
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* error;
    } cases[] = {
        {"a wrong checksum", [](std::string& a) { SetField(a, kCrc, 0x12345678); },
         "The member \"doc.kml\" of the zip archive is damaged: its checksum does not match its contents"},
        {"damaged packed data", FlipDataByte, "The member \"doc.kml\" of the zip archive is damaged"},
        {"encrypted", [](std::string& a) { SetField(a, kFlags, 1); },
         "The member \"doc.kml\" of the zip archive is encrypted; encrypted members are not read"},
        {"an unknown packing method", [](std::string& a) { SetField(a, kMethod, 97); },
         "The member \"doc.kml\" of the zip archive is packed by a method that cannot be unpacked here"},
        {"a stated size larger than the bytes", [&](std::string& a) { SetField(a, kStatedSize, 30000); },
         "The member \"doc.kml\" of the zip archive is damaged"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.what);
        std::string bytes = ArchiveOf({{"doc.kml", text}});
        bad.damage(bytes);
        zip::Opened opened = zip::Open(bytes);
        ASSERT_TRUE(opened.archive) << opened.error;
        const zip::ReadResult read = opened.archive->read("doc.kml");
        ASSERT_TRUE(read.error);
        EXPECT_EQ(read.error->substr(0, std::string_view(bad.error).size()), bad.error) << *read.error;
        EXPECT_TRUE(read.bytes.empty());
    }
}

// An archive cut at every length, and with each byte in turn changed, never
// crashes, and whatever it gives that is not an error is the member as written.
TEST(ZipDamage, CutAndChangedArchivesGiveTheTruthOrAnError) {
    const std::string doc = "<kml><Document><name>Cut</name></Document></kml>", icon(300, 'i');
    const std::string whole = ArchiveOf({{"doc.kml", doc}, {"files/icon.png", icon}});
    const auto check = [&](const std::string& bytes) {
        zip::Opened opened = zip::Open(bytes);
        if (!opened.archive) {
            ASSERT_FALSE(opened.error.empty());
            return;
        }
        for (const zip::Member& member : opened.archive->members()) {
            const zip::ReadResult read = opened.archive->read(member.name);
            if (read.error) continue;
            // A changed name in the directory still names one of the two members.
            const bool known = member.name == "doc.kml" || member.name == "files/icon.png";
            if (known) {
                EXPECT_EQ(read.bytes, member.name == "doc.kml" ? doc : icon) << member.name;
            } else {
                EXPECT_TRUE(read.bytes == doc || read.bytes == icon) << member.name;
            }
        }
    };
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const zip::Opened cut = zip::Open(whole.substr(0, length));
        EXPECT_FALSE(cut.archive) << "cut at " << length;
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string changed = whole;
        changed[at] = static_cast<char>(changed[at] ^ 0xA5);
        check(changed);
    }
}

// ---------------------------------------------------------------- KMZ fixtures

TEST(ZipArchive, TheKmzFixturesHoldDocKmlFirst) {
    zip::Archive small = OpenOk(test::ReadWholeFile(WMS_FIXTURES_FOLDER "/kmz/pubs.kmz"));
    EXPECT_EQ(NamesOf(small), (std::vector<std::string>{"doc.kml", "files/bar.png"}));
    EXPECT_NE(ReadOk(small, "doc.kml").find("<href>files/bar.png</href>"), std::string::npos);
    EXPECT_EQ(ReadOk(small, "files/bar.png").substr(0, 8), "\x89PNG\r\n\x1A\n");

    zip::Archive linked = OpenOk(test::ReadWholeFile(WMS_FIXTURES_FOLDER "/kmz/network-link.kmz"));
    EXPECT_EQ(NamesOf(linked), (std::vector<std::string>{"doc.kml", "files/x.kml"}));
    EXPECT_NE(ReadOk(linked, "doc.kml").find("<href>files/x.kml</href>"), std::string::npos);
    EXPECT_NE(ReadOk(linked, "files/x.kml").find("<Placemark>"), std::string::npos);
}

}  // namespace
}  // namespace wms
