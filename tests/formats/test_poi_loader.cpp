// POI-Loader's headerless CSV: read by the CSV reader when the first record
// starts with a longitude and a latitude, written when chosen by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "formats/format_table.hpp"
#include "toolkit/text.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

TEST_F(ProgramTest, AHeaderlessCsvIsReadAsPoiLoaderLines) {
    openFile(writeFile("Speedcams.csv",
                       "-0.12461,51.50072,\"Camera@50\",\"Fixed, \"\"A1\"\"\"\r\n"
                       "  2.5 , -3.25 ,\"Two\nlines\",\"\"\r\n"
                       "10,20,\"No comment\"\n"));
    ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
    ASSERT_EQ(PoiCount(), 3);
    EXPECT_FLOAT_EQ(static_cast<float>(Poi(1).longitude), -0.12461f);
    EXPECT_FLOAT_EQ(static_cast<float>(Poi(1).latitude), 51.50072f);
    EXPECT_EQ(Poi(1).name.str(), "Camera@50");
    EXPECT_EQ(Poi(1).comment.str(), "Fixed, \"A1\"");
    EXPECT_EQ(Poi(2).longitude, 2.5);
    EXPECT_EQ(Poi(2).name.str(), "Two lines");
    EXPECT_EQ(Poi(3).comment.str(), "");
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(RunTable().category(Poi(i)), "Speedcams") << i;
    EXPECT_FALSE(DataAltered());
}

// What decides the form, and what a headerless file may not hold.
TEST_F(ProgramTest, TwoNumbersFirstMakeAFileHeaderless) {
    const struct {
        const char* bytes;
        int entries;          // -1: a data error
        const char* comment;  // of the first entry
        double longitude;     // of the first entry
    } cases[] = {
        {"lon,lat,name\n1,2,a\n", 1, "", 1},                      // a header
        {"1,2,\"a\",\"b\"\n", 1, "b", 1},                          // headerless
        {"1;2;\"a\";\"b\"\n", 1, "b", 1},                          // semicolons too
        {"1,5;-2,25;\"a\";\"b\"\n", 1, "b", 1.5},                    // with decimal commas
        {"181,2,\"a\",\"b\"\n", -1, "", 1},                        // longitude out of range
        {"1,91,\"a\",\"b\"\n", -1, "", 1},                         // latitude out of range
        // Out of range, not a header that names x and y and holds no entries.
        {"-200,51.5,\"x\",\"y\"\n", -1, "", 1},
        {"1,x,\"a\",\"b\"\n", -1, "", 1},                          // not a number
        {"1,2,\"a\",\"b\"\n3,4,\"c\",\"d\",\"extra\"\n", -1, "", 1},  // a fifth value would be lost
        {"1,2,\"a\",\"b\"\n3,north,\"c\"\n", -1, "", 1},           // a later record's coordinates are checked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        test::StartFreshRun();
        openFile(writeFile("in.csv", c.bytes));
        if (c.entries < 0) {
            EXPECT_EQ(RecordedFailure(), FailureKind::DataError);
            continue;
        }
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        ASSERT_EQ(PoiCount(), c.entries);
        EXPECT_EQ(Poi(1).comment.str(), c.comment);
        EXPECT_EQ(Poi(1).longitude, c.longitude);
    }
}

// Chosen by name, the writer writes the headerless form in the run's code page;
// the .csv extension alone still writes the AutoRoute form.
TEST_F(ProgramTest, PoiLoaderIsWrittenWhenChosenByNameInTheCodePage) {
    SetInputFileName(pathIn("in.gpx"));
    PoiEntry& entry = test::AddAt(51.5f, -0.125f, "Caf\xC3\xA9 \"Rouge\"");
    entry.comment = "open, daily";
    entry.textIsUtf8 = true;
    saveFile(pathIn("plain.csv"));
    EXPECT_EQ(readFile(pathIn("plain.csv")).rfind("Longitude, Latitude, Name, Information", 0), 0u);

    CurrentSession().setOutputFormat(FindWriterByName("poi-loader"));
    saveFile(pathIn("loader.csv"));
    EXPECT_EQ(readFile(pathIn("loader.csv")), "-0.125,51.5,\"Caf\xE9 \"\"Rouge\"\"\",\"open, daily\"\r\n");
    TextCodePage() = "UTF-8";
    saveFile(pathIn("loader8.csv"));
    EXPECT_EQ(readFile(pathIn("loader8.csv")), "-0.125,51.5,\"Caf\xC3\xA9 \"\"Rouge\"\"\",\"open, daily\"\r\n");
}

// What the writer writes reads back to the same texts and positions, over
// random texts; a control character it cannot keep is said.
TEST_F(ProgramTest, PoiLoaderFilesReadBackToTheSameTable) {
    std::mt19937 random(27);
    const std::vector<std::string> pieces = {"a", "Z", ",", ";", "\"", "\"\"", " ", "@50", "\xE9", "x y", "\t"};
    const auto text = [&] {
        std::string t;
        for (int n = static_cast<int>(random() % 6); n > 0; --n) t += pieces[random() % pieces.size()];
        return t;
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        test::StartFreshRun();
        SetInputFileName(pathIn("in.asc"));
        bool control = false;
        const int count = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            PoiEntry& e = test::AddAt(std::uniform_real_distribution<float>(-90.0f, 90.0f)(random),
                                      std::uniform_real_distribution<float>(-180.0f, 180.0f)(random),
                                      "n" + std::to_string(i) + text());
            e.comment = text();
            control = control || e.name.str().find('\t') != std::string::npos ||
                      e.comment.str().find('\t') != std::string::npos;
        }
        const std::vector<PoiEntry> written = test::TableEntries();
        CurrentSession().setOutputFormat(FindWriterByName("poi-loader"));
        saveFile(pathIn("out.csv"));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        EXPECT_EQ(DataAltered(), control);
        openFile(pathIn("out.csv"));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        ASSERT_EQ(PoiCount(), count);
        for (int i = 1; i <= count; ++i) {
            const PoiEntry& was = written[static_cast<std::size_t>(i - 1)];
            std::string name = was.name.str(), comment = was.comment.str();
            // A tab becomes a blank, and blanks at the end are the fields' padding.
            std::replace(name.begin(), name.end(), '\t', ' ');
            std::replace(comment.begin(), comment.end(), '\t', ' ');
            name = std::string(TrimRight(name));
            comment = std::string(TrimRight(comment));
            EXPECT_EQ(static_cast<float>(Poi(i).longitude), static_cast<float>(was.longitude)) << i;
            EXPECT_EQ(static_cast<float>(Poi(i).latitude), static_cast<float>(was.latitude)) << i;
            EXPECT_EQ(Poi(i).name.str(), name) << i;
            EXPECT_EQ(Poi(i).comment.str(), comment) << i;
        }
    }
}

}  // namespace
}  // namespace wms
