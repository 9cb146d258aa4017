// The GeoJSON and KMZ formats as the program reads and writes them: bad input,
// KMZ archives and their linked documents, choosing formats by name and by
// longer extensions, and GDAL's ogr2ogr reading what we write.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/format_table.hpp"
#include "formats/geojson.hpp"
#include "formats/kmz.hpp"
#include "formats/zip_archive.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

// A failed write is recorded by EXPECT, not thrown, so the caller still gets whatever bytes came
// back. The error is only dereferenced when the check fails, because gtest evaluates the streamed
// message on failure alone.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
    std::vector<zip::NewMember> list;
    for (const auto& [name, bytes] : members) list.push_back({name, bytes});
    const zip::Written written = zip::Write(list);
    EXPECT_FALSE(written.error) << *written.error;
    return written.bytes;
}

// The body goes in as raw markup without escaping, so a caller has to pass well-formed KML with
// its special characters already escaped.
std::string Kml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n" +
           body + "\n</Document></kml>\n";
}

// Coordinates are in KML order, longitude before latitude: "1,2" is longitude 1, latitude 2, and
// "1,200" is a placemark whose latitude is out of range.
std::string Placemark(const std::string& name, const std::string& coordinates) {
    return "<Placemark><name>" + name + "</name><Point><coordinates>" + coordinates +
           "</coordinates></Point></Placemark>";
}

std::string Link(const std::string& href) { return "<NetworkLink><Link><href>" + href + "</href></Link></NetworkLink>"; }

// A file of each kind that is wrong: a "Data Error" naming what is wrong, the
// run stopped, and nothing made up.
TEST_F(ProgramTest, BadGeoJsonAndKmzAreDataErrors) {
    // Well-formed brackets nested 200 deep, so what gets refused here is the depth and not a
    // syntax error.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const struct {
        const char* file;
        std::string bytes;
        // Text the message must contain. An empty string is found at position 0 of any text, so
        // those cases check the box's title but not its wording.
        const char* says;
        // Entries read before the fault stay in the table. In far.geojson the first feature,
        // [1,2], is kept and the second, with latitude 91, stops the run, which leaves 1;
        // badkml.kmz does the same with its placemarks A and B.
        int entriesBefore;
    } cases[] = {
        {"text.geojson", "name,lat,lon\n", "", 0},
        {"deep.geojson", deep, "", 0},
        {"far.geojson",
         R"({"type":"FeatureCollection","features":[)"
         R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{}},)"
         "\n"
         R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,91]},"properties":{}}]})",
         "latitude", 1},
        {"bare.json", R"({"type":"Point","coordinates":["a",2]})", "", 0},
        {"notzip.kmz", "PK\x03\x04 not really an archive", "Not a KMZ archive", 0},
        {"nokml.kmz", Zip({{"readme.txt", "hello"}}), "no KML document", 0},
        {"badkml.kmz", Zip({{"doc.kml", Kml(Placemark("A", "1,2") + Placemark("B", "1,200"))}}), "Latitude", 1},
        {"brokenxml.kmz", Zip({{"doc.kml", "<kml><Document><Placemark>"}}), "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::StartFreshRun();
        // The cases share one fixture, so the boxes and the quit flag are cleared here. Otherwise
        // an earlier case's box would break the check for exactly one title, and its quit request
        // could satisfy the check meant for this case.
        backend().messageBoxes.clear();
        test::CurrentDesktop().QuitRequested = false;
        openFile(writeFile(c.file, c.bytes));
        // An ASSERT because the next line indexes the first box, which must exist.
        ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
        EXPECT_NE(backend().messageBoxes[0].text.find(c.says), std::string::npos) << backend().messageBoxes[0].text;
        EXPECT_TRUE(QuitRequested());
        EXPECT_EQ(PoiCount(), c.entriesBefore);
    }
}

// A report about a document inside an archive names the archive and the member.
TEST_F(ProgramTest, AReportInsideAnArchiveNamesTheMember) {
    // The root document is sound and only the linked one is wrong, with latitude 200, so the place
    // reported has to come from following the link.
    const std::string path = writeFile("linked.kmz", Zip({{"doc.kml", Kml(Link("files/x.kml"))},
                                                          {"files/x.kml", Kml(Placemark("B", "1,200"))}}));
    openFile(path);
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
    // rfind with position 0 tests for a prefix: the place must start with the archive's path and
    // the member's name, and whatever follows them is left open.
    EXPECT_EQ(RunReporter().RecordedPlace().rfind(path + "/files/x.kml", 0), 0u) << RunReporter().RecordedPlace();
}

// The root document and the documents its network links name inside the
// archive are read, each once; links that leave the archive are not followed
// and the log says so.
TEST_F(ProgramTest, KmzReadsTheRootAndTheDocumentsItLinksTo) {
    openFile(WMS_FIXTURES_FOLDER "/kmz/network-link.kmz");
    ASSERT_TRUE(backend().messageBoxes.empty());
    // Poi counts from 1, so with three entries the last one is Poi(3).
    ASSERT_EQ(PoiCount(), 3);
    EXPECT_EQ(Poi(1).name.str(), "Tower Bridge");
    EXPECT_EQ(Poi(3).name.str(), "Edinburgh Castle");
    EXPECT_EQ(Poi(3).altitude, 130);

    // The root here is neither the first member nor called doc.kml. It links to a/one.kml, to
    // three places outside the archive (a web address, a path climbing above the top, an absolute
    // path) and to one absent member, hence the 3 and the 1 in the log lines below. Inside
    // a/one.kml, "../a/./two.kml" resolves from the folder a to a/two.kml, while "../main.kml" and
    // the link in a/two.kml lead back to documents already read, so reading has to end despite the
    // loops.
    const std::string archive = Zip({
        {"readme.txt", "not a document"},
        {"main.kml", Kml(Placemark("Root", "1,2") + Link("a/one.kml") + Link("http://example.com/x.kml") +
                         Link("../../etc/passwd") + Link("/abs.kml") + Link("missing.kml"))},
        {"a/one.kml", Kml(Placemark("One", "3,4") + Link("../a/./two.kml") + Link("../main.kml"))},
        {"a/two.kml", Kml(Placemark("Two", "5,6") + Link("one.kml"))},
    });
    // This second file is opened in the same run, and its three entries replace the three of the
    // fixture file instead of adding to them.
    openFile(writeFile("loops.kmz", archive));
    ASSERT_TRUE(backend().messageBoxes.empty());
    ASSERT_EQ(PoiCount(), 3);  // each document once, whatever links to it
    EXPECT_EQ(Poi(1).name.str(), "Root");
    EXPECT_EQ(Poi(2).name.str(), "One");
    EXPECT_EQ(Poi(3).name.str(), "Two");
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "3 network links to documents outside the archive not followed"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1 network links to documents the archive lacks not followed"),
              lines.end());
    // Links left unfollowed count as altered data, although no message box is shown for them.
    EXPECT_TRUE(DataAltered());
}

// ---------------------------------------------------------------- KMZ icons

std::string StyledPlacemark(const std::string& name, const std::string& style, const std::string& coordinates) {
    // The "#" makes the style a reference to an id in the same document, which may belong to a
    // Style or to a StyleMap.
    return "<Placemark><name>" + name + "</name><styleUrl>#" + style + "</styleUrl><Point><coordinates>" +
           coordinates + "</coordinates></Point></Placemark>";
}

// The href is inserted as it stands, so a case that wants a percent escape writes it out itself.
std::string IconStyle(const std::string& id, const std::string& href) {
    return "<Style id=\"" + id + "\"><IconStyle><Icon><href>" + href + "</href></Icon></IconStyle></Style>";
}

// The members of a written archive, by name, in their order.
std::vector<std::pair<std::string, std::string>> Members(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> members;
    zip::Opened opened = zip::Open(bytes);
    EXPECT_TRUE(opened.archive) << opened.error;
    // An archive that does not open has already been recorded as a failure above; returning an
    // empty list avoids dereferencing an archive that is not there.
    if (!opened.archive) return members;
    std::vector<std::string> names;
    for (const zip::Member& member : opened.archive->members()) names.push_back(member.name);
    for (const std::string& name : names) members.emplace_back(name, opened.archive->read(name).bytes);
    return members;
}

// A member name that unpacks inside the folder it is unpacked in, on any system.
bool SafeMemberName(const std::string& name) {
    // A backslash separates folders on Windows and a colon can mark a drive there, so both are
    // refused wherever they stand, as is a leading slash.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos) {
        return false;
    }
    std::istringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');) {
        // An empty part comes from a doubled slash, and ".." would climb out of the folder.
        // Windows drops a trailing dot or space, so such a name would unpack under a different
        // one.
        if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ') return false;
        for (char c : part) {
            // Without the cast, the bytes of a UTF-8 letter such as 0xC3 would be negative where
            // char is signed, and would be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
        }
    }
    return true;
}

// What one table entry shows of its symbol. Equality covers all three fields, so two lists of rows
// match only if entries, symbol names and picture bytes agree in the same order.
struct SymbolIcon {
    std::string entry, symbol, icon;  // icon: the picture's bytes, empty for none
    friend bool operator==(const SymbolIcon&, const SymbolIcon&) = default;
};

// gtest finds this operator to print rows that differ. It gives the picture's size, since the
// bytes themselves are binary and may be long.
std::ostream& operator<<(std::ostream& out, const SymbolIcon& row) {
    return out << row.entry << " <" << row.symbol << "> " << row.icon.size() << " bytes";
}

// One row per entry, in table order. The strings are copies, so a list taken before another file
// is opened can still be compared with the table that replaces it.
std::vector<SymbolIcon> TableIcons() {
    std::vector<SymbolIcon> rows;
    for (int i = 1; i <= PoiCount(); ++i) {
        rows.push_back({Poi(i).name.str(), std::string(RunTable().symbolName(Poi(i))),
                        std::string(RunTable().symbolIcon(Poi(i).symbolName))});
    }
    return rows;
}

// A KMZ's style icons that are members of the archive are kept with their
// symbols, wherever the style stands; an icon the archive lacks, or that lies
// outside it, leaves the symbol its name only, as a KML file does; what cannot
// be kept is counted and logged and the run does not end as plain success.
TEST_F(ProgramTest, KmzKeepsTheIconsItsArchiveHolds) {
    // The PNG signature followed by plain text, so not a picture that could be decoded: these
    // tests ask only that the bytes are carried unchanged.
    const std::string png = "\x89PNG\r\n\x1a\n fuel picture";
    const std::string other = "\x89PNG\r\n\x1a\n another picture";
    // One byte over the limit, the smallest size that must be dropped.
    const std::string large(kMaxSymbolIconBytes + 1, 'x');
    // A symbol is named after the last part of its href, so one/pin.png, two/pin.png and
    // three/pin.png all become pin.png. The first picture wins, and only two/pin.png is counted as
    // lost, because three/pin.png has the same bytes as the first. The escape in my%20pump.png is
    // decoded before the member is looked up, but the slash in files%2Fpin.png stays part of the
    // name "files/pin.png" and does not reach the member in the folder files.
    const struct {
        const char* name;
        // Order matters where damageLast is set: the icon has to be the last member, because that
        // is the one whose data is changed.
        std::vector<std::pair<std::string, std::string>> members;
        // The expected rows serve twice, after the first reading and again after the table has
        // been saved and read back.
        std::vector<SymbolIcon> table;
        const char* logs;  // the line the log holds (its start), "" when nothing is altered
        bool damageLast = false;
    } cases[] = {
        {"by style id, style after its placemark",
         {{"doc.kml", Kml(StyledPlacemark("A", "s", "1,2") + IconStyle("s", "files/fuel.png"))},
          {"files/fuel.png", png}},
         {{"A", "fuel.png", png}}, ""},
        {"through a StyleMap, an inline style, and a percent escape",
         {{"doc.kml", Kml(IconStyle("n", "images/fuel.png") +
                          "<StyleMap id=\"m\"><Pair><key>normal</key><styleUrl>#n</styleUrl></Pair></StyleMap>" +
                          StyledPlacemark("A", "m", "1,2") + "<Placemark><name>B</name><Style><IconStyle><Icon>"
                          "<href>my%20pump.png</href></Icon></IconStyle></Style><Point><coordinates>3,4"
                          "</coordinates></Point></Placemark>")},
          {"images/fuel.png", png}, {"my pump.png", other}},
         {{"A", "fuel.png", png}, {"B", "my pump.png", other}}, ""},
        {"a linked document in a folder naming an icon from the archive's top",
         {{"doc.kml", Kml(Link("sub/more.kml"))},
          {"sub/more.kml", Kml(IconStyle("s", "files/fuel.png") + StyledPlacemark("A", "s", "1,2"))},
          {"files/fuel.png", png}},
         {{"A", "fuel.png", png}}, ""},
        {"icons outside the archive or missing from it",
         {{"doc.kml", Kml(IconStyle("w", "http://maps.example.com/mapfiles/cafe.png") + IconStyle("u", "../../etc/passwd") +
                          IconStyle("r", "/abs/root.png") + IconStyle("m", "files/missing.png") +
                          StyledPlacemark("A", "w", "1,2") + StyledPlacemark("B", "u", "1,2") +
                          StyledPlacemark("C", "r", "1,2") + StyledPlacemark("D", "m", "1,2"))},
          {"files/fuel.png", png}, {"passwd", "secret"}, {"abs/root.png", png}},
         {{"A", "cafe.png", ""}, {"B", "passwd", ""}, {"C", "root.png", ""}, {"D", "missing.png", ""}}, ""},
        {"two different icons of one name in different folders: the first kept",
         {{"doc.kml", Kml(IconStyle("a", "one/pin.png") + IconStyle("b", "two/pin.png") + IconStyle("c", "three/pin.png") +
                          StyledPlacemark("A", "a", "1,2") + StyledPlacemark("B", "b", "1,2") +
                          StyledPlacemark("C", "c", "1,2"))},
          {"one/pin.png", png}, {"two/pin.png", other}, {"three/pin.png", png}},
         {{"A", "pin.png", png}, {"B", "pin.png", png}, {"C", "pin.png", png}},
         "1 icons with the name of an earlier, different one not kept: the first is kept"},
        {"an icon beyond the limit",
         {{"doc.kml", Kml(IconStyle("a", "big.png") + IconStyle("b", "fuel.png") + StyledPlacemark("A", "a", "1,2") +
                          StyledPlacemark("B", "b", "1,2"))},
          {"big.png", large}, {"fuel.png", png}},
         {{"A", "big.png", ""}, {"B", "fuel.png", png}},
         "1 icons larger than 1024 KiB, or beyond 64 MiB in all, not kept: their symbols keep the name"},
        {"an icon whose member is damaged",
         {{"doc.kml", Kml(IconStyle("a", "files/pin.png") + StyledPlacemark("A", "a", "1,2"))},
          {"files/pin.png", png + std::string(200, 'p')}},
         {{"A", "pin.png", ""}},
         "1 icons that cannot be unpacked not kept: their symbols keep the name (", true},
        {"a style naming a document, or a member through an escaped slash",
         {{"doc.kml", Kml(IconStyle("a", "doc.kml") + IconStyle("b", "files%2Fpin.png") +
                          StyledPlacemark("A", "a", "1,2") + StyledPlacemark("B", "b", "1,2"))},
          {"files/pin.png", png}},
         {{"A", "doc.kml", ""}, {"B", "files/pin.png", ""}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StartFreshRun();
        std::string archive = Zip(c.members);
        if (c.damageLast) {
            // A byte of the last member's packed data changed: its checksum no longer matches.
            const std::size_t header = archive.rfind("PK\x03\x04", archive.find("PK\x01\x02"));
            // The last local header is the last "PK\3\4" before the central directory begins. Its
            // fixed part is 30 bytes and the member's name follows, so for files/pin.png, 13
            // characters, the packed data starts 43 bytes after the header.
            const std::size_t data = header + 30 + c.members.back().first.size();
            // XOR with a value other than zero is certain to change the byte, whatever it was.
            archive[data + 2] = static_cast<char>(archive[data + 2] ^ 0x55);
        }
        openFile(writeFile("icons.kmz", archive));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        EXPECT_EQ(TableIcons(), c.table);
        const auto lines = LogLines();
        if (*c.logs != '\0') {
            // Only the start of the line is compared, since the line for a damaged member goes on
            // with details after its opening bracket.
            EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                                   [&c](const std::string& line) { return line.starts_with(c.logs); }),
                      lines.end());
        }
        // A case expects altered data exactly when it expects a log line. Icons outside the
        // archive or missing from it expect neither, since the symbol keeps its name as it would
        // from a KML file.
        EXPECT_EQ(DataAltered(), *c.logs != '\0');

        // Written again, each symbol keeps its picture, and the archive holds
        // doc.kml first, then one member of a safe name per picture.
        saveFile(pathIn("again.kmz"));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        const auto written = Members(readFile(pathIn("again.kmz")));
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written[0].first, "doc.kml");
        // A set of symbol names, so entries that share a symbol count once: three rows of pin.png
        // give one picture, and the archive then has 1 + 1 = 2 members. Symbols without a picture
        // add no member.
        std::set<std::string> pictures;
        for (const SymbolIcon& row : c.table) {
            if (!row.icon.empty()) pictures.insert(row.symbol);
        }
        EXPECT_EQ(written.size(), 1 + pictures.size());
        for (const auto& [name, bytes] : written) EXPECT_TRUE(SafeMemberName(name)) << name;
        // The fresh run separates this reading from the first. Whatever was lost was lost then, so
        // reading our own archive must give the same table with nothing altered, even in the cases
        // that dropped an icon.
        test::StartFreshRun();
        openFile(pathIn("again.kmz"));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        EXPECT_EQ(TableIcons(), c.table);
        EXPECT_FALSE(DataAltered());
    }
}

// Symbols with pictures, of any name (slashes, dots, letter case that only
// differs, characters some systems refuse in file names), written to KMZ read
// back to the same symbols and pictures, from archive members of safe names.
TEST_F(ProgramTest, KmzIconsReadBackToTheSameSymbolsAndPictures) {
    // The fixed seed makes the generator give the same numbers on every run, so a failure can be
    // repeated.
    std::mt19937 random(2727);
    // Names that cannot all serve as member names: three differ only in letter case, several climb
    // out of a folder or start at its root, some hold characters Windows refuses, and "doc.kml" is
    // the name of the document's own member.
    const std::vector<std::string> names = {"pin.png", "PIN.png", "Pin.PNG", "a/b.png", "../../up.png", "/root.png",
                                            "..", ".", "dots...", "c:\\x.png", "what?*<>|\".png", "100%.png",
                                            "Caf\xC3\xA9.png", "tab\there", "files", "doc.kml", "files/pin.png", "pin.png/"};
    for (int count : {1, 9, 300, 1100}) {
        SCOPED_TRACE(std::to_string(count) + " entries");
        test::StartFreshRun();
        SetInputFileName(pathIn("in.gpx"));
        std::vector<SymbolIcon> rows;
        for (int i = 0; i < count; ++i) {
            PoiEntry& entry = test::AddAt(51.5f, -0.1f, "P" + std::to_string(i));
            entry.textIsUtf8 = true;
            // About one entry in five is left without a symbol, which also has to survive the
            // round trip.
            if (random() % 5 == 0) continue;
            // With 18 names for up to 1100 entries, many entries share a symbol and so its
            // picture.
            entry.symbolName = RunTable().share(names[random() % names.size()]);
            // A picture is set only while the symbol has none, so it is never replaced, and the
            // one chance in four of skipping leaves some symbols bare for a while or for good. The
            // size starts at 1 because an empty picture means none.
            if (RunTable().symbolIcon(entry.symbolName).empty() && random() % 4 != 0) {
                std::string picture(std::uniform_int_distribution<std::size_t>(1, 3000)(random), '\0');
                for (char& byte : picture) byte = static_cast<char>(random());
                RunTable().setSymbolIcon(entry.symbolName, std::move(picture));
            }
        }
        // Taken before the file is opened again, since opening it replaces the table.
        const std::vector<SymbolIcon> written = TableIcons();
        saveFile(pathIn("out.kmz"));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        EXPECT_FALSE(DataAltered());
        for (const auto& [name, bytes] : Members(readFile(pathIn("out.kmz")))) EXPECT_TRUE(SafeMemberName(name)) << name;
        openFile(pathIn("out.kmz"));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        const std::vector<SymbolIcon> back = TableIcons();
        ASSERT_EQ(back.size(), written.size());
        // Rows are compared one at a time so that a difference stops at the first bad entry and
        // prints its index, instead of two whole tables.
        for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], written[i]) << i;
        EXPECT_FALSE(DataAltered());
    }
}

// What the two writers write reads back through our own readers to the same
// table, over random tables (texts with markup, quotes and non-ASCII letters),
// up to a full window's table (its GeoJSON beyond a megabyte, where the parser's
// index is prepared before the parse).
TEST_F(ProgramTest, GeoJsonAndKmzReadBackToTheSameTable) {
    std::mt19937 random(27);
    // Texts that break if a writer escapes too little or a reader decodes too much: "&amp;" here
    // is five literal characters that must not come back as "&", and the last word looks like JSON
    // itself.
    const std::vector<std::string> words = {"Caf\xC3\xA9", "<b>&amp;</b>", "\"quoted\"", "back\\slash", "plain", "\xE6\x9D\xB1",
                                            "[{\"a\":[1,2]}]"};
    for (const char* extension : {"geojson", "json", "kmz"}) {
        for (int count : {1, 7, 300, kDefaultPoiCapacity}) {
            SCOPED_TRACE(std::string(extension) + " with " + std::to_string(count) + " entries");
            test::StartFreshRun();
            SetInputFileName(pathIn("in.gpx"));
            std::vector<PoiEntry> written;
            for (int i = 0; i < count; ++i) {
                PoiEntry* entry = AddEntry();
                // Positions are compared for exact equality below, so the writers must put out
                // enough digits for a float to read back to the same value.
                entry->longitude = std::uniform_real_distribution<float>(-180.0f, 180.0f)(random);
                entry->latitude = std::uniform_real_distribution<float>(-90.0f, 90.0f)(random);
                // The index makes each name different, so entries that changed places would be
                // noticed.
                entry->name = words[random() % words.size()] + " " + std::to_string(i);
                if (i % 3 == 0) entry->comment = words[random() % words.size()];
                // Altitudes run from -500 to 8499, on every other entry; the rest keep the value
                // AddEntry gave them, which must come back as well.
                if (i % 2 == 0) entry->altitude = static_cast<std::int32_t>(random() % 9000) - 500;
                entry->textIsUtf8 = true;
                // A copy, because the entry itself is gone from the table once the file is opened
                // again.
                written.push_back(*entry);
            }
            const std::string path = pathIn(std::string("out.") + extension);
            saveFile(path);
            ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
            EXPECT_FALSE(DataAltered());
            // The KMZ is left out, since the size that matters is that of the JSON text. The check
            // keeps the largest table useful: if the output shrank below 1 MiB, the path for large
            // files would no longer be tried.
            if (count == kDefaultPoiCapacity && extension[0] != 'k') {
                ASSERT_GT(std::filesystem::file_size(path), 1u << 20);
            }
            openFile(path);
            ASSERT_TRUE(backend().messageBoxes.empty());
            ASSERT_EQ(PoiCount(), count);
            for (int i = 1; i <= count; ++i) {
                const PoiEntry& back = Poi(i);
                const PoiEntry& was = written[static_cast<std::size_t>(i - 1)];
                ASSERT_EQ(back.longitude, was.longitude) << i;
                ASSERT_EQ(back.latitude, was.latitude) << i;
                ASSERT_EQ(back.altitude, was.altitude) << i;
                ASSERT_EQ(back.name.str(), was.name.str()) << i;
                ASSERT_EQ(back.comment.str(), was.comment.str()) << i;
            }
        }
    }
}

// Matching ignores letter case and trailing spaces and takes a backslash as a folder separator.
// Some formats accept a longer extension, so .ov21 and .GPXX find a reader, but .jsonx does not.
// In "maps.kmz/list" the dot belongs to the folder, so the file has no extension.
TEST(FormatTable, ExtensionsAndNamesSelectFormats) {
    const struct {
        const char* path;
        const char* reader;  // the reader's name, "" for none
    } paths[] = {
        {"a.geojson", "geojson"}, {"A.GeoJSON", "geojson"}, {"a.json", "geojson"},   {"a.kmz", "kmz"},
        {"a.ov21", "tomtom-ov2"}, {"a.GPXX", "gpx"},        {"a.jsonx", ""},         {"a.geo", ""},
        {"maps.kmz/list", ""},    {"a.kml", "kml"},         {"a.csv", "csv"},        {"noextension", ""},
        {"a.json  ", "geojson"},  {"dir\\a.kmz", "kmz"},
    };
    for (const auto& c : paths) {
        // A null result stands for no reader and is turned into the empty string used in the
        // table.
        const ReaderFormat* reader = FindReaderForPath(c.path);
        EXPECT_EQ(reader == nullptr ? "" : std::string(reader->name), c.reader) << c.path;
    }
    EXPECT_EQ(FindWriterForPath("x.json")->name, "geojson");
    // Reading and writing are looked up apart: a .csv path is read by "csv" but written by
    // "autoroute", and no reader goes by the latter name.
    EXPECT_EQ(FindWriterForPath("x.csv")->name, "autoroute");
    EXPECT_EQ(FindWriterByName("KMZ")->name, "kmz");
    EXPECT_EQ(FindWriterByName("ov2")->name, "tomtom-ov2");
    EXPECT_EQ(FindReaderByName("autoroute"), nullptr);
    EXPECT_EQ(FindReaderByName(""), nullptr);
    // Every format's name is its own.
    for (const auto& reader : ReaderFormats()) EXPECT_EQ(FindReaderByName(reader.name), &reader) << reader.name;
    // Comparing addresses catches duplicates: if two formats shared a name, the lookup could
    // return only one of them and the other would fail.
    for (const auto& writer : WriterFormats()) EXPECT_EQ(FindWriterByName(writer.name), &writer) << writer.name;
}

// ---------------------------------------------------------------- GDAL's ogr2ogr as a peer

// GDAL reads our GeoJSON and KMZ files to the same points (names without
// commas, so that its CSV lines split plainly).
TEST_F(ProgramTest, Ogr2ogrReadsOurGeoJsonAndKmzToTheSamePoints) {
    if (!test::HavePeer("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) not installed: the peer test is skipped";
    SetInputFileName(pathIn("in.gpx"));
    // Longitude comes first in each pair. The middle point lies close to the limits of both
    // ranges.
    const float positions[][2] = {{-0.12462f, 51.50073f}, {179.5f, -89.25f}, {-3.2008f, 55.9486f}};
    for (const auto& position : positions) {
        PoiEntry* entry = AddEntry();
        entry->longitude = position[0];
        entry->latitude = position[1];
        // PoiCount already includes the entry just added, so the names run from "Point 1" and
        // match the index used in the loop below.
        entry->name = "Point " + std::to_string(PoiCount());
    }
    // Two symbols with pictures, which a KMZ holds beside its document.
    Poi(1).symbolName = RunTable().share("fuel.png");
    // A slash in the symbol's name checks that the archive stays readable for GDAL when the name
    // cannot simply be used as a file name.
    Poi(3).symbolName = RunTable().share("a/b.png");
    RunTable().setSymbolIcon(Poi(1).symbolName, "\x89PNG\r\n\x1a\n fuel");
    RunTable().setSymbolIcon(Poi(3).symbolName, "\x89PNG\r\n\x1a\n other");
    for (const std::string source : {"out.geojson", "out.kmz"}) {
        SCOPED_TRACE(source);
        const std::string path = pathIn(source);
        saveFile(path);
        ASSERT_TRUE(backend().messageBoxes.empty());
        // GDAL's /vsizip/ prefix opens a member inside an archive, so the document is named
        // directly as doc.kml, the name our writer gives it.
        const std::string layer = source.ends_with(".kmz") ? "/vsizip/" + path + "/doc.kml" : path;
        // GEOMETRY=AS_XY puts the X and Y columns first in each CSV line, which the parsing below
        // relies on. Errors from the command are discarded, so a failed run shows up as missing
        // lines.
        std::istringstream lines(test::CommandOutput("ogr2ogr -f CSV /vsistdout/ '" + layer + "' -lco GEOMETRY=AS_XY 2>/dev/null"));
        std::string line;
        std::getline(lines, line);  // the header
        for (int i = 1; i <= PoiCount(); ++i) {
            ASSERT_TRUE(std::getline(lines, line)) << "point " << i;
            // strtod stops at the first comma, which gives X; the next call starts just after that
            // comma and gives Y.
            const double x = std::strtod(line.c_str(), nullptr);
            const double y = std::strtod(line.c_str() + line.find(',') + 1, nullptr);
            // The CSV holds decimal text that parses to a double, so both sides are brought to
            // float before they are compared for equality.
            EXPECT_EQ(static_cast<float>(x), static_cast<float>(Poi(i).longitude)) << line;
            EXPECT_EQ(static_cast<float>(y), static_cast<float>(Poi(i).latitude)) << line;
            EXPECT_NE(line.find("Point " + std::to_string(i)), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace wms
