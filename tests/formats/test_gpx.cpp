// GPX: what the reader takes from a waypoint, the written file byte for byte, the
// round trip, and what malformed or hostile XML gets.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/failure.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "formats/gpx.hpp"
#include "tests/formats/exchange_support.hpp"

namespace wms {
namespace {

using test::ExchangeTest;
using GpxTest = ExchangeTest;

std::string Gpx(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "\n</gpx>\n";
}

TEST_F(GpxTest, ReadsEveryWaypointFieldAndCountsRouteAndTrackPoints) {
    openFixture("gpx/waypoints.gpx");
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 3);
    const PoiEntry& cafe = Poi(1);
    EXPECT_FLOAT_EQ(cafe.latitude, 51.5f);
    EXPECT_FLOAT_EQ(cafe.longitude, -0.125f);
    EXPECT_EQ(cafe.altitude, 13);  // 12.6 m rounded
    EXPECT_EQ(cafe.date.str(), "14-JUN-03");
    EXPECT_EQ(cafe.time.str(), "16:06:00");
    EXPECT_EQ(cafe.name.str(), "Café Müller");            // the extension's name is not taken
    EXPECT_EQ(cafe.comment.str(), "Front door & garden");  // desc before cmt, line break folded
    EXPECT_TRUE(cafe.textIsUtf8);
    // A time with a zone is held in UTC: 01:30 at +10:00 is 15:30 the day before.
    EXPECT_EQ(Poi(2).date.str(), "14-JUN-03");
    EXPECT_EQ(Poi(2).time.str(), "15:30:00");
    EXPECT_EQ(Poi(2).comment.str(), "Only a cmt");
    // An altitude the waypoint does not give is held as kUnsetAltitude and not as 0, because 0 is
    // a real height (an elevation of -0.4 rounds to it).
    EXPECT_EQ(Poi(2).altitude, kUnsetAltitude);
    EXPECT_EQ(Poi(3).name.str(), "Москва");
    EXPECT_TRUE(Poi(3).date.isBlank());
    // The first log line is compared with itself, so its wording is left open while the number of
    // lines and the two that follow are fixed. at() throws on an empty log, which fails the test
    // instead of reading past the end.
    EXPECT_EQ(log_, (std::vector<std::string>{log_.at(0), "3 route and track points ignored",
                                              "1 altitudes rounded to whole metres"}));
    // Skipped points and a rounded altitude mark the data as altered, yet they are no error: the
    // run goes on, whereas a data error also requests a quit.
    EXPECT_TRUE(DataAltered());
    EXPECT_FALSE(QuitRequested());
}

TEST_F(GpxTest, ReadsGpx10PrefixedNamesAndDeclaredEightBitEncodings) {
    openFixture("gpx/gpx10.gpx");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "Old Harry");
    EXPECT_EQ(Poi(1).comment.str(), "Chalk stack");

    openFixture("gpx/windows1252.gpx");
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "München €");  // held as UTF-8 whatever the file's encoding

    // In ISO-8859-2 the bytes A3 F3 64 BC are Ł ó d ź; read as Windows-1252 they would give
    // "£ód¼", so the name proves that the declared encoding is used. The d is written as \x64
    // because a plain d after \xF3 would be taken as a third hex digit of that escape.
    open("latin2.gpx", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<gpx><wpt lat=\"51.77\" lon=\"19.46\">"
                       "<name>\xA3\xF3\x64\xBC</name></wpt></gpx>");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "Łódź");

    open("bom.gpx", "\xEF\xBB\xBF" + Gpx("<wpt lat=\"1\" lon=\"2\"><name>after a BOM</name></wpt>"));
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "after a BOM");
    EXPECT_FALSE(DataAltered());
}

// The text as UTF-16 or UTF-32 (ASCII only), with or without a byte-order mark.
std::string Widened(std::string_view text, int width, bool bigEndian, bool mark) {
    std::string wide;
    const auto put = [&](unsigned code) {
        // Big-endian output starts with the highest byte, little-endian with the lowest. At width
        // 2 the mark 0xFEFF becomes FE FF when big (shifts 8, then 0) and FF FE when little; at
        // width 4 it becomes 00 00 FE FF or FF FE 00 00.
        for (int i = 0; i < width; ++i) wide.push_back(static_cast<char>((code >> (8 * (bigEndian ? width - 1 - i : i))) & 0xFF));
    };
    if (mark) put(0xFEFF);
    // Each byte becomes one code unit, hence the limit to ASCII: a UTF-8 letter of two bytes would
    // come out as two wrong characters. The cast to unsigned char keeps a negative char from
    // filling the upper bytes with ones.
    for (const char c : text) put(static_cast<unsigned char>(c));
    return wide;
}

// XML (GPX and KML) in UTF-16 is read; in UTF-32, which expat cannot read, it
// is refused naming the encoding, as the other readers refuse it.
TEST_F(GpxTest, Utf16IsReadAndUtf32RefusedByName) {
    // Neither text has an XML declaration, so nothing names the encoding. With a mark it shows in
    // the first bytes; without one it has to be told from where the zero bytes lie around the
    // opening "<".
    const struct {
        const char* extension;
        const char* file;
    } formats[] = {
        {"gpx", "<gpx version=\"1.1\">\n<wpt lat=\"1\" lon=\"2\"><name>Wide</name></wpt>\n</gpx>\n"},
        {"kml", "<kml><Placemark><name>Wide</name><Point><coordinates>2,1</coordinates></Point></Placemark></kml>"},
    };
    for (const auto& [extension, file] : formats) {
        for (const bool bigEndian : {false, true}) {
            for (const bool mark : {true, false}) {
                SCOPED_TRACE(std::string(extension) + (bigEndian ? " big" : " little") + "-endian" +
                             (mark ? " with mark" : ""));
                open(std::string("utf16.") + extension, Widened(file, 2, bigEndian, mark));
                EXPECT_EQ(dataError(), "");
                ASSERT_EQ(PoiCount(), 1);
                EXPECT_EQ(Poi(1).name.str(), "Wide");
                // The UTF-32 file is opened straight after a good load of one entry, so the count
                // of 0 also shows that a refused file does not leave the previous table in place.
                open(std::string("utf32.") + extension, Widened(file, 4, bigEndian, mark));
                EXPECT_EQ(PoiCount(), 0);
                // Exactly one title is expected in each of the eight rounds, so messages must not
                // pile up from one open to the next.
                ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
                EXPECT_NE(backend().messageBoxes[0].text.find(std::string("The file is UTF-32 (") +
                                                              (bigEndian ? "big" : "little") + "-endian) text."),
                          std::string::npos)
                    << backend().messageBoxes[0].text;
                EXPECT_EQ(RecordedFailure(), FailureKind::InputUnreadable);
            }
        }
    }
}

TEST_F(GpxTest, WritesSchemaOrderAndOnlyTheFieldsAnEntryHolds) {
    PoiEntry* full = AddEntry();
    full->latitude = 51.5f;
    full->longitude = -0.125f;
    full->altitude = 12;
    full->date = "14-JUN-03";
    full->time = "16:06:00";
    full->name = "Fish & <Chips>";
    // textIsUtf8 is not set on this entry, so the writer has to convert the single byte E9 to the
    // two-byte é. The second entry sets the flag, and its name must pass through unchanged;
    // converting it again would garble it.
    full->comment = "Caf\xE9";  // read from an 8-bit format: Windows-1252
    // The expected file has no element for ident, and the counter at the end stays 0: leaving
    // ident out does not count as a changed text.
    full->ident = "WPT1";
    PoiEntry* bare = AddEntry();
    bare->latitude = -33.868797f;
    bare->longitude = 151.2093f;
    bare->name = "Łódź";
    bare->textIsUtf8 = true;
    // The GPX schema fixes the order of a waypoint's children, so ele, time, name and desc must
    // come in this sequence. The bare entry gets no empty elements for what it lacks, coordinates
    // carry no padding zeros (51.5, not 51.500000), and lines end in CR LF.
    EXPECT_EQ(bytesWrittenBy(WriteGpx, "out.gpx"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<gpx version=\"1.1\" creator=\"Waymarkshift version 1.00\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"http://www.topografix.com/"
              "GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n"
              "  <wpt lat=\"51.5\" lon=\"-0.125\">\r\n"
              "    <ele>12</ele>\r\n"
              "    <time>2003-06-14T16:06:00Z</time>\r\n"
              "    <name>Fish &amp; &lt;Chips&gt;</name>\r\n"
              "    <desc>Café</desc>\r\n"
              "  </wpt>\r\n"
              "  <wpt lat=\"-33.868797\" lon=\"151.2093\">\r\n"
              "    <name>Łódź</name>\r\n"
              "  </wpt>\r\n"
              "</gpx>\r\n");
    EXPECT_EQ(RunReporter().WriterChanges.changedTextEntries, 0);
}

// A date or time read from a device format that does not exist is not written
// (our reader, and every other, would refuse the file): it is left out, and said.
TEST_F(GpxTest, ADateOrTimeThatDoesNotExistIsNotWritten) {
    // The two-digit year turns at 80: 79 is written as 2079, while 80 stands for 1980. A date
    // without a time is written as midnight. Second 60 is refused here even though the reader
    // accepts it in 23:59:60, because there it is held as 59 and so never reaches the table.
    const struct {
        const char* date;
        const char* time;
        const char* written;  // "" for none
    } cases[] = {
        {"29-FEB-04", "", "2004-02-29T00:00:00Z"}, {"31-DEC-79", "23:59:59", "2079-12-31T23:59:59Z"},
        {"31-FEB-03", "12:00:00", ""},            {"29-FEB-03", "", ""},
        {"31-APR-03", "12:00:00", ""},            {"14-JUN-03", "25:00:00", ""},
        {"14-JUN-03", "16:60:00", ""},            {"14-JUN-03", "16:06:60", ""},
        {"00-JUN-03", "16:06:00", ""},
    };
    for (const auto& c : cases) {
        // Each case needs a table with one entry and a change counter at zero; otherwise the first
        // <time> found and the count checked below could belong to an earlier case.
        test::StartFreshRun();
        PoiEntry* entry = AddEntry();
        entry->date = c.date;
        entry->time = c.time;
        const std::string written = bytesWrittenBy(WriteGpx, "dates.gpx");
        const std::string expected = *c.written == '\0' ? "" : std::string("<time>") + c.written + "</time>";
        EXPECT_EQ(written.find("<time>") == std::string::npos ? "" : written.substr(written.find("<time>"), expected.size()),
                  expected)
            << c.date << " " << c.time;
        // A valid date must leave the counter at 0, and a bad one raises it by one for its entry,
        // whether the fault lies in the date or in the time.
        EXPECT_EQ(RunReporter().WriterChanges.changedTextEntries, *c.written == '\0' ? 1 : 0) << c.date << " " << c.time;
    }
}

TEST_F(GpxTest, WhatItWritesReadsBackToTheSameTable) {
    openFixture("gpx/waypoints.gpx");
    // The rows have to be kept before the file is opened again, since that load replaces the table
    // they are compared with.
    const auto before = Table();
    saveFile(pathIn("again.gpx"));
    openFile(pathIn("again.gpx"));
    EXPECT_EQ(dataError(), "");
    ExpectSameTexts(before, true);
    // Poi counts from 1 and the saved rows from 0, hence i - 1. The third waypoint has no date, so
    // the loop also checks that a blank stays blank through the round trip.
    for (int i = 1; i <= PoiCount(); ++i) {
        EXPECT_EQ(Poi(i).date, before[static_cast<std::size_t>(i - 1)].date);
        EXPECT_EQ(Poi(i).time, before[static_cast<std::size_t>(i - 1)].time);
    }
}

// A time is kept as the instant it names where the table's date (two-digit
// years, 1980 to 2079) can hold it, and said where it cannot; a date or time
// that does not exist is a data error naming its line.
TEST_F(GpxTest, TimesAreKeptAsTheirInstantOrSaid) {
    // The range is judged after conversion to UTC: 2079-12-31T23:00:00-02:00 is 01:00 on 1 January
    // 2080, and 1980-01-01T00:30:00+01:00 is 23:30 on 31 December 1979, so both are left out. A
    // fraction of .000 loses nothing and is not reported. Years of five digits or below zero are
    // valid XML times, so they count as out of range, not as unreadable.
    const struct {
        const char* time;
        const char* date;  // as held ("" for none)
        const char* clock;
        const char* said;  // the log line after the reading line ("" for none)
    } cases[] = {
        {"1980-01-01T00:00:00Z", "01-JAN-80", "00:00:00", ""},
        {"2079-12-31T23:59:59Z", "31-DEC-79", "23:59:59", ""},
        {"2000-02-29T12:00:00Z", "29-FEB-00", "12:00:00", ""},
        {"2003-06-14T24:00:00Z", "15-JUN-03", "00:00:00", ""},  // the end of the day
        {"2003-06-14T16:06:00.000Z", "14-JUN-03", "16:06:00", ""},
        {"2003-06-14T16:06:00.75+01:00", "14-JUN-03", "15:06:00", "1 times cut to whole seconds"},
        {"2016-12-31T23:59:60Z", "31-DEC-16", "23:59:59", "1 times cut to whole seconds"},
        {"1970-01-01T00:00:00Z", "", "", "1 times outside the years 1980 to 2079 left out"},
        {"2080-01-01T00:00:00Z", "", "", "1 times outside the years 1980 to 2079 left out"},
        {"2079-12-31T23:00:00-02:00", "", "", "1 times outside the years 1980 to 2079 left out"},
        {"1980-01-01T00:30:00+01:00", "", "", "1 times outside the years 1980 to 2079 left out"},
        {"12345-06-14T16:06:00Z", "", "", "1 times outside the years 1980 to 2079 left out"},
        {"-0044-03-15T12:00:00Z", "", "", "1 times outside the years 1980 to 2079 left out"},
    };
    for (const auto& c : cases) {
        // The altered flag and the counts must start clean, or what one case reports could pass
        // for the result of the next.
        RunReporter().resetRun();
        open("time.gpx", Gpx(std::string("<wpt lat=\"1\" lon=\"2\"><time>") + c.time + "</time><name>T</name></wpt>"));
        EXPECT_EQ(dataError(), "") << c.time;
        ASSERT_EQ(PoiCount(), 1) << c.time;
        EXPECT_EQ(Poi(1).date.str(), c.date) << c.time;
        EXPECT_EQ(Poi(1).time.str(), c.clock) << c.time;
        // Only the time is dropped when it cannot be held; the waypoint and its name stay.
        EXPECT_EQ(Poi(1).name.str(), "T") << c.time;
        // The log opens with the reading line, so a size of 1 means that nothing was reported. The
        // size is tested first because back() alone would return the reading line.
        EXPECT_EQ(log_.size() > 1 ? log_.back() : "", c.said) << c.time;
        EXPECT_EQ(DataAltered(), *c.said != '\0') << c.time;
    }
    // The instants the table holds are written back as they were read.
    open("edges.gpx", Gpx("<wpt lat=\"1\" lon=\"2\"><time>1980-01-01T00:00:00Z</time></wpt>\n"
                          "<wpt lat=\"1\" lon=\"2\"><time>2079-12-31T23:59:59Z</time></wpt>"));
    // These two instants are the ends of the range, where a wrong century would show: year 80 must
    // come back as 1980 and year 79 as 2079.
    const std::string written = bytesWrittenBy(WriteGpx, "edges-again.gpx");
    EXPECT_NE(written.find("<time>1980-01-01T00:00:00Z</time>"), std::string::npos) << written;
    EXPECT_NE(written.find("<time>2079-12-31T23:59:59Z</time>"), std::string::npos) << written;

    // 1900 is no leap year although 2000, accepted above, is one. Hour 24 is valid only as
    // 24:00:00, second 60 is the last one accepted, and a zone may not reach 15 hours or 60
    // minutes.
    for (const char* impossible : {"2003-02-31T00:00:00Z", "2003-02-29T00:00:00Z", "1900-02-29T00:00:00Z",
                                   "2003-04-31T00:00:00Z", "2003-00-10T00:00:00Z", "2003-06-14T24:30:00Z",
                                   "2003-06-14T16:60:00Z", "2003-06-14T16:06:61Z", "2003-06-14T16:06:00+15:00",
                                   "2003-06-14T16:06:00+05:60"}) {
        open("impossible.gpx",
             Gpx(std::string("<wpt lat=\"1\" lon=\"2\">\n<name>A</name>\n<time>") + impossible + "</time>\n</wpt>"));
        EXPECT_NE(dataError().find(std::string("No such date or time: ") + impossible + " at line 5"),
                  std::string::npos)
            << dataError();
        EXPECT_NE(dataError().find(std::string("In record: <time>") + impossible), std::string::npos) << dataError();
        EXPECT_EQ(PoiCount(), 0) << impossible;
    }
}

// Random instants around the table's years, each written in a random zone: the
// UTC instant is held where the table's years reach, the time left out beyond
// them, and what is held is written back as the same instant.
TEST_F(GpxTest, RandomTimesInEveryZoneKeepTheirInstant) {
    // The fixed seed makes a failure repeatable with the same standard library. Another library
    // may draw other values, since the standard fixes the generator's sequence but not how the
    // distributions use it.
    std::mt19937_64 random(11);
    // 315532800 is the start of 1980, and ten years of 365 days before it is 3 January 1970. The
    // span thus runs past both ends of the table's range, by about ten years below and two above,
    // so roughly 320 of the 3000 times should be left out.
    const std::time_t first = -10LL * 365 * 86400 + 315532800;  // about 1970
    const std::time_t last = 3534364800;                         // about 2082
    std::string body;
    std::vector<std::string> expected;  // "date time", or "" for a time left out
    int leftOut = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::time_t instant = std::uniform_int_distribution<std::time_t>(first, last)(random);
        // Zones go in quarter hours from -14:00 to +14:00, which stays within what the reader
        // accepts.
        const int zoneMinutes = 15 * std::uniform_int_distribution<int>(-14 * 4, 14 * 4)(random);
        // Adding the offset and then formatting with gmtime_r gives the wall clock of that zone
        // without touching the machine's own time zone. An instant of 15:30 UTC with +600 minutes
        // is written as 01:30 on the next day, +10:00.
        const std::time_t local = instant + 60 * zoneMinutes;
        std::tm fields{};
        gmtime_r(&local, &fields);
        char text[64];
        // The sign is printed apart from the digits because integer division loses it below one
        // hour: -45 / 60 is 0, but the text has to be -00:45. A zero offset comes out as +00:00.
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", fields.tm_year + 1900,
                      fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                      zoneMinutes < 0 ? '-' : '+', std::abs(zoneMinutes) / 60, std::abs(zoneMinutes) % 60);
        body += std::string("<wpt lat=\"1\" lon=\"2\"><time>") + text + "</time></wpt>\n";
        std::tm utc{};
        gmtime_r(&instant, &utc);
        // The year is taken from the UTC fields, not the local ones, because near the ends of the
        // range the two can fall on different sides. tm_year counts from 1900.
        const bool held = utc.tm_year + 1900 >= 1980 && utc.tm_year + 1900 <= 2079;
        leftOut += held ? 0 : 1;
        expected.push_back(held ? DateText(utc) + " " + TimeText(utc) : "");
    }
    open("random.gpx", Gpx(body));
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), static_cast<int>(expected.size()));
    // The lambda reads whatever table is current, so the same check serves for the first load and
    // for the reload. A blank date gives "", matching the mark for a time left out.
    const auto held = [] {
        std::vector<std::string> times;
        for (int i = 1; i <= PoiCount(); ++i) {
            times.push_back(Poi(i).date.isBlank() ? "" : Poi(i).date.str() + " " + Poi(i).time.str());
        }
        return times;
    };
    EXPECT_EQ(held(), expected);
    // Without this check a draw that never left the range would make the log line below
    // meaningless.
    ASSERT_GT(leftOut, 0);
    EXPECT_EQ(log_.back(), std::to_string(leftOut) + " times outside the years 1980 to 2079 left out");
    saveFile(pathIn("again.gpx"));
    openFile(pathIn("again.gpx"));
    // The times left out have no <time> in the written file, so they must be blank again and not
    // turn into some default date.
    EXPECT_EQ(held(), expected);
}

// The table holds whole metres: an elevation with decimals is rounded, and said.
TEST_F(GpxTest, ElevationsAreRoundedToWholeMetresAndSaid) {
    // Halves go up: 12.5 gives 13, where rounding to even would give 12. What counts as rounding
    // is a lost fraction, not the spelling, so 12.0 and 1e2 are exact and go unreported, while
    // -0.4 becoming 0 is reported.
    const struct {
        const char* ele;
        std::int32_t altitude;
        bool said;
    } cases[] = {
        {"12.7", 13, true}, {"-0.4", 0, true}, {"12.5", 13, true}, {"12.0", 12, false}, {"1e2", 100, false},
        {"35", 35, false},
    };
    for (const auto& c : cases) {
        // The reset matters for 12.0, which follows three rounded values and expects the altered
        // flag to be false.
        RunReporter().resetRun();
        open("ele.gpx", Gpx(std::string("<wpt lat=\"1\" lon=\"2\"><ele>") + c.ele + "</ele></wpt>"));
        ASSERT_EQ(PoiCount(), 1) << c.ele;
        EXPECT_EQ(Poi(1).altitude, c.altitude) << c.ele;
        EXPECT_EQ(log_.size() > 1 ? log_.back() : "", c.said ? "1 altitudes rounded to whole metres" : "") << c.ele;
        EXPECT_EQ(DataAltered(), c.said) << c.ele;
    }
}

// A waypoint with neither lat nor lon holds no position: it is left out and
// counted, as a KML placemark without a point is.
TEST_F(GpxTest, AWaypointWithoutAPositionIsLeftOutAndCounted) {
    // Empty or blank attributes count as absent, so the first two waypoints are skipped together.
    // This holds only when both are missing: a waypoint with lat alone is a data error, as the
    // malformed cases show.
    open("unplaced.gpx", Gpx("<wpt><name>Nowhere</name></wpt>\n<wpt lat=\"\" lon=\" \"><name>Blank</name></wpt>\n"
                             "<wpt lat=\"1\" lon=\"2\"><name>Here</name></wpt>"));
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "Here");
    EXPECT_EQ(log_.back(), "2 waypoints without a position ignored");
    EXPECT_TRUE(DataAltered());
}

TEST_F(GpxTest, ANameLongerThanItsFieldIsCutOnACharacterBoundary) {
    // 127 ASCII bytes then a two-byte letter: byte 128 would split it.
    open("long.gpx", Gpx("<wpt lat=\"1\" lon=\"2\"><name>" + std::string(127, 'a') + "é and more</name></wpt>"));
    ASSERT_EQ(PoiCount(), 1);
    // The name ends up one byte shorter than the limit: the é would fill bytes 128 and 129, so it
    // is dropped whole.
    EXPECT_EQ(Poi(1).name.str(), std::string(127, 'a'));
    EXPECT_EQ(log_.back(), "1 entries with a name or comment cut to 128 bytes");
    EXPECT_TRUE(DataAltered());
}

TEST_F(GpxTest, MalformedAndInvalidWaypointsAreDataErrors) {
    // Each text is searched for within the message, so a case may give only its telling part. In
    // "mismatched" column 12 is the n of </nam>, after two spaces, <name>, x and "</". "cut short"
    // ends inside the root tag, before any waypoint. "not gpx" is well-formed and fails on its
    // root element alone.
    const struct {
        const char* name;
        std::string file;
        const char* says;
    } cases[] = {
        {"mismatched", Gpx("<wpt lat=\"1\" lon=\"2\">\n  <name>x</nam></wpt>"),
         "Malformed XML: mismatched tag at line 4, column 12\r\rIn record: <name>x</nam></wpt>"},
        {"cut short", Gpx("<wpt lat=\"1\" lon=\"2\"><name>x</name></wpt>").substr(0, 90), "Malformed XML: "},
        {"not xml", "lat,lon\n1,2\n", "Malformed XML: syntax error at line 1, column 1"},
        {"not gpx", "<kml><Placemark/></kml>", "Not a GPX file"},
        {"latitude", Gpx("<wpt lat=\"91\" lon=\"2\"/>"), "Latitude value out of range at line 3, column 1"},
        {"longitude", Gpx("<wpt lat=\"1\" lon=\"-180.5\"/>"), "Longitude value out of range"},
        {"no lon", Gpx("<wpt lat=\"1\"/>"), "Waypoint without lat and lon"},
        {"bad number", Gpx("<wpt lat=\"1,5\" lon=\"2\"/>"), "Cannot read lat=\"1,5\""},
        {"bad ele", Gpx("<wpt lat=\"1\" lon=\"2\"><ele>high</ele></wpt>"), "Cannot read ele"},
        {"bad time", Gpx("<wpt lat=\"1\" lon=\"2\"><time>14-JUN-03</time></wpt>"),
         "Cannot read time at line 3"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><gpx/>", "unknown encoding"},
    };
    for (const auto& c : cases) {
        open("bad.gpx", c.file);
        EXPECT_NE(dataError().find(c.says), std::string::npos) << c.name << ": " << dataError();
        // A data error requests a quit and leaves no entries, in contrast to values that are
        // merely rounded or left out.
        EXPECT_TRUE(QuitRequested()) << c.name;
        EXPECT_EQ(PoiCount(), 0) << c.name;
    }
}

TEST_F(GpxTest, EntitiesAreNeverExpandedNorFetched) {
    // Each entity repeats the one before it ten times. With a at 10 characters, b gives 100 and i,
    // the ninth, gives 10 to the 9th: about a gigabyte from a file of a few hundred bytes.
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY a \"aaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
        "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n]>\n"
        "<gpx><wpt lat=\"1\" lon=\"2\"><name>&i;</name></wpt></gpx>\n";
    // The file really exists, so a reader that followed the reference would succeed in loading it;
    // the refusal cannot come from a missing file.
    const std::string secret = writeFile("secret.txt", "do not read me");
    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY x SYSTEM \"file://" + secret +
                                 "\">]>\n<gpx><wpt lat=\"1\" lon=\"2\"><name>&x;</name></wpt></gpx>\n";
    // A parameter entity is used inside the DOCTYPE itself, so it would be fetched before the
    // first element and without any reference in the waypoint.
    const std::string parameter = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY % p SYSTEM \"file://" + secret +
                                  "\"> %p;]>\n<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>\n";
    for (const std::string& file : {laughs, external, parameter}) {
        const auto start = std::chrono::steady_clock::now();
        open("entities.gpx", file);
        // The limit is generous for a refusal at the declaration but would catch a reader that
        // expands the entities first and complains later.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_NE(dataError().find("Entity declarations are not accepted"), std::string::npos) << dataError();
        EXPECT_EQ(PoiCount(), 0);
    }
    // An entity that is used but never declared is malformed, not fetched.
    open("undeclared.gpx", Gpx("<wpt lat=\"1\" lon=\"2\"><name>&nbsp;</name></wpt>"));
    EXPECT_NE(dataError().find("undefined entity"), std::string::npos) << dataError();
}

// A DOCTYPE naming a DTD outside the file (which is never read) leaves the
// entities it might declare unresolved: using one is a data error naming its
// line, as without the DOCTYPE, in the text or in an attribute.
TEST_F(GpxTest, AnEntityNoDeclarationResolvesIsADataError) {
    // Once a DTD is named but not read, XML lets a parser pass over an unknown entity, since the
    // DTD might declare it. The reader therefore has to report it itself, or "Caf&eacute; Royal"
    // would quietly become "Caf Royal".
    const std::string system = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx SYSTEM \"http://example.invalid/gpx.dtd\">\n";
    const std::string publicId = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx PUBLIC \"-//X//GPX//EN\" \"gpx.dtd\">\n";
    // An unread parameter entity reference has the same effect as an outside DTD: the missing
    // declarations might have been in it.
    const std::string parameter = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [ %outside; ]>\n";
    const struct {
        std::string file;
        const char* says;
    } cases[] = {
        {system + "<gpx>\n<wpt lat=\"1\" lon=\"2\"><name>Caf&eacute; Royal</name></wpt></gpx>",
         "Malformed XML: undefined entity &eacute; at line 4, column 31\r\rIn record: <wpt lat=\"1\" lon=\"2\"><name>Caf&eacute; Royal"},
        {publicId + "<gpx>\n<wpt lat=\"1\" lon=\"2\"><name>&nbsp;</name></wpt></gpx>", "undefined entity &nbsp; at line 4"},
        {parameter + "<gpx>\n<wpt lat=\"1\" lon=\"2\"><name>&eacute;</name></wpt></gpx>", "undefined entity &eacute; at line 4"},
        // In an attribute the unresolved entity would vanish: 5&x;1.5 must not read as 51.5.
        {system + "<gpx>\n<wpt lat=\"5&x;1.5\" lon=\"&amp;2\"/></gpx>", "undefined entity &x; at line 4, column 1"},
        {system + "<gpx>\n<wpt lat=\"51.5\" lon=\"2\" src=\"&amp;&#38;&lt;&gt;&quot;&apos;&unknown;\"/></gpx>",
         "undefined entity &unknown; at line 4"},
    };
    for (const auto& c : cases) {
        open("doctype.gpx", c.file);
        EXPECT_NE(dataError().find(c.says), std::string::npos) << c.file << "\n" << dataError();
        EXPECT_EQ(PoiCount(), 0) << c.file;
    }
    // Without an unresolved entity the file is read, its own references resolved.
    open("doctype.gpx", system + "<gpx><wpt lat=\"5&#49;.5\" lon=\"2\"><name>Fish &amp; Chips &#233;</name></wpt></gpx>");
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_FLOAT_EQ(Poi(1).latitude, 51.5f);
    EXPECT_EQ(Poi(1).name.str(), "Fish & Chips é");
}

// One tag, comment or declaration is held whole while it is read: up to 16 MB
// is read, a longer one refused before more is held (in KML too, read alike).
TEST_F(GpxTest, AnXmlItemLongerThanSixteenMegabytesIsRefused) {
    // The 64 bytes leave room for the comment's own <!-- and -->, so the whole item stays under
    // the limit. The other text exceeds it by its content alone, whatever markup surrounds it.
    const std::string longest(16 * 1024 * 1024 - 64, 'x');
    const std::string tooLong(16 * 1024 * 1024 + 1, 'x');
    open("comment.gpx", Gpx("<!--" + longest + "-->\n<wpt lat=\"1\" lon=\"2\"/>"));
    EXPECT_EQ(dataError(), "");
    EXPECT_EQ(PoiCount(), 1);
    // The long text sits in a different kind of item each time, because the limit has to hold for
    // all of these and not just for comments. The declaration case uses ATTLIST, since an ENTITY
    // would be refused for another reason.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"comment", Gpx("<!--" + tooLong + "-->")},
        {"attribute", Gpx("<wpt lat=\"1\" lon=\"2\" junk=\"" + tooLong + "\"/>")},
        {"instruction", Gpx("<?junk " + tooLong + "?>")},
        {"declaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ATTLIST gpx a CDATA \"" + tooLong + "\">]>\n<gpx/>"},
        {"kml", "<kml><Placemark id=\"" + tooLong + "\"/></kml>"},
    };
    for (const auto& c : cases) {
        // The extension has to match the content, so that the last case goes to the KML reader.
        open(std::string("long.") + (std::string_view(c.name) == "kml" ? "kml" : "gpx"), c.file);
        EXPECT_NE(dataError().find("XML tag, comment or declaration longer than 16 MB at line "), std::string::npos)
            << c.name << ": " << dataError().substr(0, 300);
        EXPECT_EQ(PoiCount(), 0) << c.name;
    }
}

TEST_F(GpxTest, EmptyFilesSayNothingAndTheStorageLimitStopsReading) {
    // An empty file, bare white space and a lone byte-order mark are not well-formed XML, yet they
    // are taken as a file with no entries and not as malformed.
    for (const char* empty : {"", "  \r\n", "\xEF\xBB\xBF"}) {
        open("empty.gpx", empty);
        EXPECT_EQ(dataError(), "");
        EXPECT_EQ(PoiCount(), 0);
        EXPECT_FALSE(QuitRequested());
    }
    std::string many;
    // The <= makes one waypoint more than the table can hold, the smallest file that reaches the
    // limit.
    for (int i = 0; i <= RunTable().capacity(); ++i) many += "<wpt lat=\"1\" lon=\"2\"><name>n</name></wpt>\n";
    open("many.gpx", Gpx(many));
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Storage limit"});
    // Unlike a data error, which empties the table, the storage limit keeps the entries read so
    // far, though it also requests a quit.
    EXPECT_EQ(PoiCount(), RunTable().capacity());
    EXPECT_TRUE(QuitRequested());
}

}  // namespace
}  // namespace wms
