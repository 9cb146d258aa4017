// The .gpi reader and writer of the format table: what a POI file gives the
// table (the comment keeps what the table has no field for), what the table
// gives a POI file (categories, alerts, icons, code page), and malformed files.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/message_log.hpp"
#include "core/text_encoding.hpp"
#include "formats/gpi.hpp"
#include "formats/gpi_codec.hpp"
#include "formats/write_rules.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

gpi::Poi At(double latitude, double longitude, std::string name) {
    gpi::Poi poi;
    poi.latitude = latitude;
    poi.longitude = longitude;
    poi.name = std::move(name);
    return poi;
}

std::string Encoded(const std::vector<gpi::Poi>& pois, const gpi::EncodeOptions& options) {
    const gpi::Encoded encoded = gpi::Encode(pois, options);
    EXPECT_FALSE(encoded.error) << *encoded.error;
    return encoded.bytes;
}

gpi::EncodeOptions Options(std::string category = "Mine") {
    gpi::EncodeOptions options;
    options.defaultCategory = std::move(category);
    options.creationTime = 1'000'000'000;
    return options;
}

// Every field of a POI reaches the entry: those the table has fields for in
// them, the rest in the comment.
TEST_F(ProgramTest, GpiFieldsTheTableLacksAreKeptInTheComment) {
    gpi::Poi full = At(51.5, -1.25, "Full");
    full.comment = "Open";
    full.description = "Cafe";
    full.category = "Fuel";
    full.proximity = 250;
    full.speed = 50 / 3.6;
    full.address = {"Oxford", "UK", "", "OX1", "High St", "1"};
    full.contact = {"0186", "", "", "a@b.uk", ""};
    gpi::Poi camera = At(-33.9, 151.2, "Camera@60");
    camera.speed = 60 / 3.6;  // the name says it already
    gpi::EncodeOptions options = Options();
    options.defaultBitmap = *gpi::BitmapFromBmp(test::IconBmp(4, 4)).bitmap;
    openFile(writeFile("in.gpi", Encoded({full, camera}, options)));
    ASSERT_TRUE(backend().messageBoxes.empty());
    ASSERT_EQ(PoiCount(), 2);
    EXPECT_NEAR(Poi(1).latitude, 51.5, 1e-6);
    EXPECT_NEAR(Poi(1).longitude, -1.25, 1e-6);
    EXPECT_EQ(Poi(1).name.str(), "Full");
    EXPECT_TRUE(Poi(1).textIsUtf8);
    EXPECT_EQ(Poi(1).comment.str(),
              "Open; Cafe; Address: High St 1, OX1 Oxford, UK; Phone: 0186; E-mail: a@b.uk; Speed: 50 km/h");
    EXPECT_EQ(RunTable().category(Poi(1)), "Fuel");
    EXPECT_EQ(Poi(1).proximity, 250.0f);
    EXPECT_EQ(Poi(1).symbol, 0);  // the bitmap's id
    EXPECT_EQ(Poi(2).comment.str(), "");
    EXPECT_EQ(RunTable().category(Poi(2)), "Mine");
    EXPECT_EQ(Poi(2).proximity, kUnsetProximity);
    EXPECT_FALSE(DataAltered());
}

TEST_F(ProgramTest, GpiTextsLongerThanTheTableHoldsAreCutAndSaid) {
    const std::string name = std::string(126, 'n') + "\xC3\xA9\xC3\xA9";  // a cut would split a character
    openFile(writeFile("in.gpi", Encoded({At(1, 2, name)}, Options())));
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), std::string(126, 'n') + "\xC3\xA9");
    EXPECT_TRUE(DataAltered());
    EXPECT_EQ(LogLines().back(), "1 entries with a name or comment cut to 128 bytes");
}

// A malformed file is a data error naming the byte offset; the POIs of the
// groups read whole are kept, and what follows is not read.
TEST_F(ProgramTest, GpiMalformedFilesAreDataErrorsNamingTheOffset) {
    std::string bytes = Encoded({At(1, 2, "A"), At(3, 4, "B")}, Options());
    // The first group's size made to run past the end of the file.
    const std::size_t group = bytes.find(std::string("\x09\x00\x08\x00", 4));
    ASSERT_NE(group, std::string::npos);
    bytes[group + 7] = '\x7F';
    openFile(writeFile("bad.gpi", bytes));
    const std::string text = oneBoxText("Data Error");
    EXPECT_NE(text.find("byte offset " + std::to_string(group)), std::string::npos) << text;
    EXPECT_NE(text.find("No POI of it is kept."), std::string::npos) << text;
    EXPECT_EQ(PoiCount(), 0);
    EXPECT_TRUE(QuitRequested());

    // Not a POI file at all.
    test::StartFreshRun();
    backend().messageBoxes.clear();
    openFile(writeFile("text.gpi", "name,lat,lon\n"));
    EXPECT_NE(oneBoxText("Data Error").find("GRMREC"), std::string::npos);
    EXPECT_EQ(RecordedFailure(), FailureKind::DataError);
}

// What the table gives the file: one category record per category of the
// entries, in first-seen order, the others in the run's category (default the
// file's name), and every text back as it was.
TEST_F(ProgramTest, GpiWrittenFilesReadBackToTheSameTable) {
    for (const std::string codePage : {"WINDOWS-1252", "UTF-8"}) {
        SCOPED_TRACE(codePage);
        test::StartFreshRun();
        TextCodePage() = codePage;
        const std::string cafe = codePage == "UTF-8" ? "Caf\xC3\xA9" : "Caf\xE9";
        PoiEntry& first = test::AddAt(51.5f, -1.5f, cafe);
        first.comment = "Open";
        first.category = RunTable().share("Food");
        test::AddAt(52.0f, 0.1f, "Plain").proximity = 300.0f;
        test::AddAt(53.0f, 0.2f, "Stew").category = RunTable().share("Food");
        PoiEntry& utf8 = test::AddAt(54.0f, 0.3f, "\xC5\x81\xC3\xB3\x64\xC5\xBA");  // Łódź
        utf8.textIsUtf8 = true;
        utf8.category = RunTable().share("Towns");
        const std::vector<PoiEntry> before = test::TableEntries();
        const std::string path = pathIn("cameras.gpi");
        SetInputFileName(pathIn("in.asc"));
        saveFile(path);
        ASSERT_TRUE(backend().messageBoxes.empty());

        const gpi::Decoded decoded = gpi::Decode(readFile(path));
        ASSERT_FALSE(decoded.error) << decoded.error->message;
        ASSERT_EQ(decoded.pois.size(), 4u);
        EXPECT_EQ(decoded.pois[0].category, "Food");
        EXPECT_EQ(decoded.pois[0].comment, "Open");
        EXPECT_EQ(decoded.pois[1].category, "cameras");
        EXPECT_EQ(decoded.pois[3].category, "Towns");
        EXPECT_EQ(decoded.codePage, codePage == "UTF-8" ? 65001 : 1252);
        // Windows-1252 has no Ł: it is replaced and the save says so.
        EXPECT_EQ(DataAltered(), codePage != "UTF-8");

        openFile(path);
        ASSERT_EQ(PoiCount(), 4);
        for (int i = 1; i <= 4; ++i) {
            const PoiEntry& was = before[static_cast<std::size_t>(i - 1)];
            const PoiEntry& now = Poi(i);
            EXPECT_NEAR(now.latitude, was.latitude, 1e-6);
            EXPECT_NEAR(now.longitude, was.longitude, 1e-6);
            if (i != 4 || codePage == "UTF-8") {
                EXPECT_EQ(TextAsUtf8(now.name.trimmed(), true).text, TextAsUtf8(was.name.trimmed(), was.textIsUtf8).text);
            }
            const std::string comment = TextAsUtf8(was.comment.trimmed(), was.textIsUtf8).text;
            EXPECT_EQ(now.comment.str(), comment);
            EXPECT_EQ(RunTable().category(now), i == 2 ? "cameras" : i == 4 ? "Towns" : "Food");
        }
        EXPECT_EQ(Poi(2).proximity, 300.0f);
        EXPECT_EQ(Poi(1).proximity, kUnsetProximity);
    }
}

// --gpi-alerts, --gpi-units, --gpi-category and the icons, as the file holds them.
TEST_F(ProgramTest, GpiOptionsGiveAlertsCategoriesAndIcons) {
    test::AddAt(51.0f, 0.0f, "Camera@30").category = RunTable().share("Cameras");
    test::AddAt(51.1f, 0.1f, "Fuel").proximity = 120.0f;
    test::AddAt(51.2f, 0.2f, "Plain");
    GarminOptions().proximity = 400.0f;
    Settings().GpiOptions.alerts = true;
    Settings().GpiOptions.speedInMiles = true;
    Settings().GpiOptions.category = "Stops";
    Settings().GpiOptions.bitmaps = {{"", test::IconBmp(8, 8)}, {"Cameras", test::IconBmp(24, 24)}};
    const std::string path = pathIn("out.gpi");
    SetInputFileName(pathIn("in.asc"));
    saveFile(path);
    ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
    const gpi::Decoded decoded = gpi::Decode(readFile(path));
    ASSERT_FALSE(decoded.error);
    ASSERT_EQ(decoded.pois.size(), 3u);
    EXPECT_EQ(decoded.pois[0].category, "Cameras");
    EXPECT_EQ(decoded.pois[1].category, "Stops");
    EXPECT_EQ(decoded.pois[0].proximity, 400.0);
    EXPECT_NEAR(*decoded.pois[0].speed, 30 * 0.44704, 0.006);
    EXPECT_EQ(decoded.pois[1].proximity, 120.0);
    EXPECT_FALSE(decoded.pois[1].speed);
    EXPECT_EQ(decoded.pois[2].proximity, 400.0);
    ASSERT_TRUE(decoded.pois[0].bitmap && decoded.pois[1].bitmap);
    EXPECT_NE(*decoded.pois[0].bitmap, *decoded.pois[1].bitmap);
    EXPECT_EQ(decoded.pois[1].bitmap, decoded.pois[2].bitmap);

    // Without --gpi-alerts only a POI's own proximity is written.
    Settings().GpiOptions.alerts = false;
    saveFile(path);
    const gpi::Decoded plain = gpi::Decode(readFile(path));
    ASSERT_EQ(plain.pois.size(), 3u);
    EXPECT_FALSE(plain.pois[0].proximity || plain.pois[0].speed || plain.pois[2].proximity);
    EXPECT_EQ(plain.pois[1].proximity, 120.0);
}

// Every file gets a creation time of its own, even within one second.
TEST_F(ProgramTest, GpiFilesWrittenInOneSecondHaveCreationTimesOfTheirOwn) {
    test::AddAt(51.0f, 0.0f, "A");
    SetInputFileName(pathIn("in.asc"));
    saveFile(pathIn("one.gpi"));
    saveFile(pathIn("two.gpi"));
    const gpi::Decoded one = gpi::Decode(readFile(pathIn("one.gpi")));
    const gpi::Decoded two = gpi::Decode(readFile(pathIn("two.gpi")));
    EXPECT_NE(one.createdAt, two.createdAt);
    // Seconds since the last day of 1989: near the clock's now.
    const auto now = static_cast<std::int64_t>(std::time(nullptr)) - 631'065'600;
    EXPECT_LT(std::llabs(static_cast<std::int64_t>(one.createdAt) - now), 120);
}

// What the file cannot hold is said, and the save does not end as plain success.
TEST_F(ProgramTest, GpiValuesTheFileCannotHoldAreChangedAndSaid) {
    test::AddAt(51.0f, 0.0f, "Far").proximity = 100000.0f;
    test::AddAt(51.0f, 0.0f, "Round").proximity = 10.4f;
    SetInputFileName(pathIn("in.asc"));
    saveFile(pathIn("out.gpi"));
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_TRUE(DataAltered());
    const gpi::Decoded decoded = gpi::Decode(readFile(pathIn("out.gpi")));
    ASSERT_EQ(decoded.pois.size(), 2u);
    EXPECT_EQ(decoded.pois[0].proximity, 65535.0);
    EXPECT_EQ(decoded.pois[1].proximity, 10.0);

    // A code page a POI file cannot name: the texts are written in UTF-8, and
    // the log says so.
    test::StartFreshRun();
    backend().messageBoxes.clear();
    test::AddAt(51.0f, 0.0f, "\xA3\xF3\x64\xBC");  // Łódź in ISO-8859-2
    TextCodePage() = "ISO-8859-2";
    SetInputFileName(pathIn("in.asc"));
    saveFile(pathIn("latin2.gpi"));
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_TRUE(DataAltered());
    const std::vector<std::string> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Code page ISO-8859-2 has no number in a .gpi file: texts written in UTF-8"),
              lines.end());
    const gpi::Decoded latin2 = gpi::Decode(readFile(pathIn("latin2.gpi")));
    EXPECT_EQ(latin2.codePage, 65001);
    ASSERT_EQ(latin2.pois.size(), 1u);
    EXPECT_EQ(latin2.pois[0].name, "\xC5\x81\xC3\xB3\x64\xC5\xBA");
}


// Over many random tables (texts with control characters, quotes, separators
// and bytes of the code page's upper half, entries in UTF-8 or in the code
// page, categories or not, proximities): every text reads back as UTF-8 of
// what was saved, the category too (the file's name where there was none),
// exactly when the save and the reading said nothing.
TEST_F(ProgramTest, GpiRandomTablesReadBackUnlessTheChangeIsSaid) {
    std::mt19937 random(29);
    const std::vector<std::string> pieces = {"a", "Z", " ", "; ", "Category: ", "\"", ",", "\t", "\x01", "\xE9",
                                             "\xFC", "\xC3\xA9", "\xE2\x82\xAC", "@50", "Fuel"};
    const auto text = [&](std::size_t longest) {
        std::string t;
        for (std::size_t n = std::uniform_int_distribution<std::size_t>(0, longest)(random); n > 0; --n) {
            t += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        }
        return t;
    };
    int said = 0, unsaid = 0;
    for (int round = 0; round < 80; ++round) {
        test::StartFreshRun();
        backend().messageBoxes.clear();
        TextCodePage() = round % 2 == 0 ? "WINDOWS-1252" : "UTF-8";
        const int entries = std::uniform_int_distribution<int>(1, 5)(random);
        for (int i = 0; i < entries; ++i) {
            PoiEntry& entry = test::AddAt(std::uniform_real_distribution<float>(-89, 89)(random),
                                          std::uniform_real_distribution<float>(-179, 179)(random), text(12));
            entry.comment = text(12);
            static const std::vector<std::string> categories = {"Fuel", "Caf\xC3\xA9", "a; b", "\xE2\x82\xAC 1"};
            if (random() % 2 == 0) entry.category = RunTable().share(categories[random() % categories.size()]);
            entry.textIsUtf8 = random() % 2 == 0;
            if (random() % 3 == 0) entry.proximity = static_cast<float>(random() % 70000);
        }
        std::vector<std::string> names, comments, categories;
        std::vector<float> proximities;
        bool replaced = false;  // bytes that are no UTF-8 in an entry that should hold it
        for (int i = 1; i <= PoiCount(); ++i) {
            const PoiEntry& e = Poi(i);
            const Converted nameAsUtf8 = TextAsUtf8(NameOrIdent(e), e.textIsUtf8);
            const Converted commentAsUtf8 = TextAsUtf8(e.comment.trimmed(), e.textIsUtf8);
            replaced = replaced || nameAsUtf8.changed || commentAsUtf8.changed;
            const std::string name = nameAsUtf8.text;
            const std::string comment = commentAsUtf8.text;
            categories.emplace_back(e.category.isUnset() ? std::string("out") : std::string(RunTable().category(e)));
            names.push_back(name);
            comments.push_back(comment);
            proximities.push_back(e.proximity > 0.0f ? e.proximity : kUnsetProximity);
        }
        SetInputFileName(pathIn("in.asc"));
        saveFile(pathIn("out.gpi"));
        openFile(pathIn("out.gpi"));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        ASSERT_EQ(PoiCount(), entries);
        bool same = !replaced;
        for (int i = 1; i <= PoiCount(); ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            same = same && Poi(i).name.str() == names[k] && Poi(i).comment.str() == comments[k] &&
                   Poi(i).proximity == proximities[k];
            EXPECT_EQ(RunTable().category(Poi(i)), categories[k]) << "round " << round;
        }
        EXPECT_EQ(DataAltered(), !same) << "round " << round;
        (DataAltered() ? said : unsaid) += 1;
    }
    // Both kinds of table came up.
    EXPECT_GT(said, 0);
    EXPECT_GT(unsaid, 0);
}

}  // namespace
}  // namespace wms
