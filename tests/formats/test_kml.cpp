// KML: placemarks wherever they stand, descriptions without their markup, the
// written file byte for byte and the round trip.
#include <string>

#include "core/state.hpp"
#include "formats/kml.hpp"
#include "tests/formats/exchange_support.hpp"

namespace wms {
namespace {

using test::ExchangeTest;
using KmlTest = ExchangeTest;

std::string Kml(const std::string& placemarks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n" +
           placemarks + "\n</Document></kml>\n";
}

std::string Placemark(const std::string& description, const std::string& coordinates = "-1.5,51.5") {
    return "<Placemark><name>P</name><description>" + description + "</description><Point><coordinates>" +
           coordinates + "</coordinates></Point></Placemark>";
}

TEST_F(KmlTest, ReadsPlacemarksInFoldersAndMultiGeometriesAndSkipsLines) {
    openFixture("kml/folders.kml");
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 3);
    EXPECT_EQ(Poi(1).name.str(), "The Anchor");
    EXPECT_EQ(Poi(1).comment.str(), "Real ale Garden & river view");
    EXPECT_FLOAT_EQ(Poi(1).longitude, -1.2577f);
    EXPECT_FLOAT_EQ(Poi(1).latitude, 51.752f);
    EXPECT_EQ(Poi(1).altitude, 65);
    // One entry for each Point of a MultiGeometry, each with the placemark's name.
    EXPECT_EQ(Poi(2).name.str(), "Two doors");
    EXPECT_EQ(Poi(3).name.str(), "Two doors");
    EXPECT_FLOAT_EQ(Poi(3).longitude, -1.6f);
    EXPECT_EQ(Poi(3).altitude, kUnsetAltitude);
    EXPECT_EQ(log_.back(), "1 placemarks without a point ignored");
    EXPECT_TRUE(DataAltered());
}

// A Point without coordinates (as exports write for a place never fixed) holds
// no position: its placemark is left out and counted, and the others are read.
TEST_F(KmlTest, APointWithoutCoordinatesIsLeftOutAndCounted) {
    openFixture("kml/empty_points.kml");
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 2);
    EXPECT_EQ(Poi(1).name.str(), "Home");
    EXPECT_EQ(Poi(2).name.str(), "Work");
    EXPECT_FLOAT_EQ(Poi(2).longitude, -0.0877f);
    EXPECT_EQ(log_.back(), "3 placemarks without a point ignored");
    EXPECT_TRUE(DataAltered());
    EXPECT_FALSE(QuitRequested());
}

TEST_F(KmlTest, DescriptionMarkupIsRemovedAndPlainTextKept) {
    const struct {
        const char* xml;  // the description element's content as written in the file
        const char* comment;
    } cases[] = {
        {"<![CDATA[<p>First</p><p>Second</p>]]>", "First Second"},
        {"&lt;b&gt;Bold&lt;/b&gt; and plain", "Bold and plain"},
        {"<![CDATA[<a href=\"x>y\">link</a> text]]>", "link text"},
        {"Fish &amp; Chips", "Fish & Chips"},
        {"a &lt; b", "a < b"},
        {"&amp;#233; &amp;#x4E2D; &amp;nbsp;x", "é 中 x"},
        {"&amp;amp;lt;b&amp;amp;gt;", "&lt;b&gt;"},
        {"<![CDATA[<script>alert(1)</script>visible<style>p{}</style>]]>", "visible"},
        {"  spread\n   over   lines  ", "spread over lines"},
        {"&amp;unknown; &amp;", "&unknown; &"},
    };
    for (const auto& c : cases) {
        open("description.kml", Kml(Placemark(c.xml)));
        EXPECT_EQ(dataError(), "") << c.xml;
        ASSERT_EQ(PoiCount(), 1) << c.xml;
        EXPECT_EQ(Poi(1).comment.str(), c.comment) << c.xml;
    }
}

TEST_F(KmlTest, WritesOneDocumentAndReadsItBack) {
    PoiEntry* first = AddEntry();
    first->longitude = -0.125f;
    first->latitude = 51.5f;
    first->altitude = 12;
    first->name = "Home";
    first->comment = "<b> is not bold & &amp; stays";
    PoiEntry* second = AddEntry();
    second->longitude = 116.4f;
    second->latitude = 39.9f;
    second->name = "北京";
    second->textIsUtf8 = true;
    const auto before = Table();
    EXPECT_EQ(bytesWrittenBy(WriteKml, "out.kml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
              "  <Document>\r\n"
              "    <Placemark>\r\n"
              "      <name>Home</name>\r\n"
              "      <description>&amp;lt;b&gt; is not bold &amp; &amp;amp;amp; stays</description>\r\n"
              "      <Point><coordinates>-0.125,51.5,12</coordinates></Point>\r\n"
              "    </Placemark>\r\n"
              "    <Placemark>\r\n"
              "      <name>北京</name>\r\n"
              "      <description></description>\r\n"
              "      <Point><coordinates>116.4,39.9</coordinates></Point>\r\n"
              "    </Placemark>\r\n"
              "  </Document>\r\n"
              "</kml>\r\n");
    openFile(pathIn("out.kml"));
    EXPECT_EQ(dataError(), "");
    ExpectSameTexts(before, true);
}

// A description is HTML: each comment that HTML would read as markup or as a
// character reference is written so that it reads back as the same text,
// whether it holds a "<", an "&", both or neither.
TEST_F(KmlTest, CommentsThatLookLikeMarkupReadBackAsWritten) {
    const char* comments[] = {"Fish &amp; Chips", "&#233; and &nbsp;", "&x;", "a < b & c", "<p>x", "<b>&lt;",
                              "say \"hi\" > 'bye'", "plain", ""};
    for (const char* comment : comments) {
        SCOPED_TRACE(comment);
        test::StartFreshRun();
        PoiEntry* entry = AddEntry();
        entry->longitude = 1.5;
        entry->latitude = 51.5;
        entry->name = comment;
        entry->comment = comment;
        const auto before = Table();
        bytesWrittenBy(WriteKml, "out.kml");
        openFile(pathIn("out.kml"));
        ASSERT_EQ(dataError(), "");
        ExpectSameTexts(before, true);
    }
}

TEST_F(KmlTest, BadCoordinatesAreDataErrors) {
    const struct {
        const char* coordinates;
        const char* says;
    } cases[] = {
        {"51.5", "Cannot read the coordinates"},
        {"-1.5,51.5 -1.6,51.6", "A Point needs one position"},
        {"east,51.5", "Cannot read the coordinates"},
        {"-1.5,95", "Latitude value out of range"},
        {"181,5", "Longitude value out of range"},
        {"-1.5,51.5,high", "Cannot read the altitude"},
    };
    for (const auto& c : cases) {
        open("bad.kml", Kml(Placemark("", c.coordinates)));
        EXPECT_NE(dataError().find(c.says), std::string::npos) << c.coordinates << ": " << dataError();
        EXPECT_EQ(PoiCount(), 0) << c.coordinates;
    }
    open("blanks.kml", Kml(Placemark("", "\n  -1.5, 51.5, 10\n")));
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).altitude, 10);
    EXPECT_FALSE(DataAltered());
    // The table holds whole metres: decimals are rounded, and said.
    open("decimals.kml", Kml(Placemark("", "-1.5,51.5,12.7")));
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).altitude, 13);
    EXPECT_EQ(log_.back(), "1 altitudes rounded to whole metres");
    EXPECT_TRUE(DataAltered());

    open("gpx.kml", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>");
    EXPECT_NE(dataError().find("Not a KML file"), std::string::npos);
}

// A DOCTYPE naming a DTD elsewhere resolves no entity: one used is a data error.
TEST_F(KmlTest, AnEntityNoDeclarationResolvesIsADataError) {
    open("doctype.kml", "<?xml version=\"1.0\"?>\n<!DOCTYPE kml SYSTEM \"kml.dtd\">\n<kml><Document>\n" +
                            Placemark("Caf&eacute;") + "\n</Document></kml>\n");
    EXPECT_NE(dataError().find("Malformed XML: undefined entity &eacute; at line 4"), std::string::npos) << dataError();
    EXPECT_EQ(PoiCount(), 0);
}

}  // namespace
}  // namespace wms
