// The fast reader of plain XML against expat. A document the fast reader takes
// must give the same events at the same places (and the same reports) as expat
// gives for it; every other document goes to expat. Checked over fixed
// documents, random well-formed ones and random damage done to them (the fuzz
// target fuzz_xml does the same on the fuzzer's inputs).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xml_plain.hpp"
#include "fuzz/xml_check.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using fuzz::Listening;

// Compares both readers on a document held in memory and, when a path is
// given, on the same bytes in a file; returns whether the fast reader took it.
bool ExpectSameEvents(const std::string& document, Listening listening, const std::string& path = "") {
    const bool plain = IsPlainXml(document);
    EXPECT_EQ(fuzz::CompareXmlReaders(document, listening), "") << "plain: " << plain << "\ndocument:\n" << document;
    if (!path.empty()) {
        EXPECT_EQ(fuzz::CompareXmlReaders(document, listening, path), "") << "from a file\n" << document;
    }
    return plain;
}

TEST(PlainXml, FixedDocumentsGiveExpatsEvents) {
    const test::TestFolder folder;
    const std::string path = folder.pathIn("document.xml");
    struct Case {
        const char* document;
        bool plain;
    };
    const Case cases[] = {
        {"<a/>", true},
        {"\xEF\xBB\xBF<a>x</a>", true},
        {"<?xml version=\"1.0\"?>\n<a>x</a>", true},
        {"<?xml version='1.0' encoding='utf-8' standalone='yes' ?><a/>", true},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", false},
        {"<?xml version=\"1.1\"?><a/>", false},
        {"<?xml-stylesheet href=\"a\"?><a/>", false},
        {"<!DOCTYPE a><a/>", false},
        {"<a>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x1F600;</a>", true},
        {"<a>&nbsp;</a>", false},
        {"<a>&#0;</a>", false},
        {"<a>&#xD800;</a>", false},
        {"<a>&#xFFFE;</a>", false},
        {"<a>&#x110000;</a>", false},
        {"<a>&#13;&#9;&#10;</a>", true},
        {"<a>one\r\ntwo\rthree\n</a>", true},
        {"<a>\r</a>", true},
        {"<a b=\"1\" c='2&amp;3' d=\"\t\r\n\r x &#10;&#9;\"/>", true},
        {"<a b=\"1\" b=\"2\"/>", false},
        {"<a b=\"1\"c=\"2\"/>", false},
        {"<a b=\"<\"/>", false},
        {"<a b = \"1\" >x</a >", true},
        {"<p:a xmlns:p=\"u\"><p:b p:c=\"1\">t</p:b></p:a>", true},
        {"<a:>x</a:>", true},
        {"<a><!-- a comment -- no --></a>", false},
        {"<a><!-- ok - fine --><![CDATA[<x>&amp;\r\n]]]]></a>", true},
        {"<!-- before --><a/><!-- after -->\n", true},
        {"<a/>junk", false},
        {"<a/><b/>", false},
        {"text<a/>", false},
        {"<a>]]></a>", false},
        {"<a>]]</a>", true},
        {"<a>\x01</a>", false},
        {"<a>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</a>", true},
        {"<a>\xC3</a>", false},
        {"<a>\xC0\xAF</a>", false},
        {"<a>\xED\xA0\x80</a>", false},
        {"<a>\xEF\xBF\xBF</a>", false},
        {"<a>\xF4\x90\x80\x80</a>", false},
        {"<\xC3\xA9/>", false},
        {"<a><b></a></b>", false},
        {"<a><b>", false},
        {"<a></ab>", false},
        {"<ab></a>", false},
        {"<a><?pi x?></a>", false},
        {"< a/>", false},
        {"<a/ >", false},
        {"<a>x</a>\r\n", true},
        {"<a>\n<b>\n</b\n>\n</a>", true},
        {"  \n<a>\xEF\xBB\xBF</a>", true},
    };
    std::string manyAttributes = "<a";
    for (int i = 0; i < 33; ++i) manyAttributes += " b" + std::to_string(i) + "=\"\"";
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    for (int i = 0; i < 5000; ++i) deep += "</a>";
    for (const std::string& document : {manyAttributes + "/>", deep}) {
        EXPECT_FALSE(IsPlainXml(document));  // left to expat
        EXPECT_EQ(fuzz::CompareXmlReaders(document, Listening::Everything, path), "");
    }
    for (const Case& c : cases) {
        for (const Listening listening : {Listening::Everything, Listening::SomeElements, Listening::ReportAtThird}) {
            EXPECT_EQ(ExpectSameEvents(c.document, listening, path), c.plain) << c.document;
        }
    }
}

// A document that stops being plain part way: the fast reader has handed over
// the events before that place, and expat, reading it all again, hands on the
// rest (or its error) without handing anything twice.
TEST(PlainXml, DocumentsThatStopBeingPlainPartWayGiveExpatsEvents) {
    const test::TestFolder folder;
    const std::string path = folder.pathIn("document.xml");
    std::string manyAttributes = "<r><a x=\"1\">t</a><b";
    for (int i = 0; i < 33; ++i) manyAttributes += " c" + std::to_string(i) + "=\"v\"";
    manyAttributes += ">u</b><c/></r>";
    std::string deep = "<r><a>x</a><e/>";
    for (int i = 0; i < 5000; ++i) deep += "<d>";
    for (int i = 0; i < 5000; ++i) deep += "</d>";
    deep += "</r>";
    const std::string documents[] = {
        "<r><a>one</a><?pi x?><b>two</b></r>",       // a processing instruction after an element
        "<r><a/><?pi x?><b/></r>",                    // ... right after an empty-element tag
        "<r><a/><b/><?pi?></r>",                      // ... whose end is where expat goes on
        "<r><a/>text<?pi?>more</r>",                  // ... after text
        "<r><a>x &amp; y</a>z&nbsp;w<b/></r>",        // an entity XML does not define, inside text
        "<r><a>x</a><\xC3\xA9t\xC3\xA9>y</\xC3\xA9t\xC3\xA9><b/></r>",  // a name that is not ASCII
        "<r><a>x</a></r><!-- after -->junk",          // junk after the root element
        "<r><a>x</a><b>y</r>",                        // a mismatched end tag
        "<r><a>x</a><b>y",                            // the document ends inside an element
        "<r><a>x</a><b>\x01</b></r>",                 // a control byte in text
        "<r><a y=\"1\"/><b y=\"1\" y=\"2\"/></r>",  // an attribute twice
        "<r>\r\n<a>x</a>\r\n<![CDATA[a]]]]>\r\n<?pi?>b\r\n</r>",
        manyAttributes,
        deep,
    };
    for (const std::string& document : documents) {
        for (const Listening listening : {Listening::Everything, Listening::SomeElements, Listening::ReportAtThird}) {
            EXPECT_FALSE(ExpectSameEvents(document, listening, path)) << document;
        }
    }
}

// Random well-formed documents of the kinds GPX and KML files hold, each with
// random damage now and then.
class DocumentMaker {
public:
    explicit DocumentMaker(unsigned seed) : random_(seed) {}

    std::string document() {
        std::string out;
        if (chance(5)) out += "\xEF\xBB\xBF";
        if (chance(2)) out += pick({"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n",
                                    "<?xml version='1.0' encoding='utf-8' standalone='no'?>\n"});
        if (chance(6)) out += "<!-- first -->\n";
        element(out, 0);
        if (chance(4)) out += pick({"\n", "\r\n", "<!-- last -->", "  \n\t"});
        return out;
    }

    void damage(std::string& document) {
        const int times = 1 + number(3);
        for (int i = 0; i < times && !document.empty(); ++i) {
            const std::size_t at = static_cast<std::size_t>(number(static_cast<int>(document.size())));
            switch (number(4)) {
                case 0:
                    document.insert(at, pick({"<", ">", "&", "&amp;", "&#xD800;", "]]>", "<!--", "-->", "<![CDATA[",
                                              "\r", "\r\n", "\xC3", "\xFF", "\xEF\xBF\xBE", std::string_view("\0", 1),
                                              "\x01", ":", "=", "\"", "'", " ", "<?", "<!DOCTYPE a>", "/", "&#65;",
                                              "\xC3\xA9", "a=\"1\" ", "</x>", "<x>", "--", "?>", "\xEF\xBB\xBF"}));
                    break;
                case 1: document.erase(at, static_cast<std::size_t>(1 + number(4))); break;
                case 2: document[at] = static_cast<char>(number(256)); break;
                default: document.insert(at, document.substr(at, static_cast<std::size_t>(number(12)))); break;
            }
        }
    }

    bool chance(int oneIn) { return number(oneIn) == 0; }

private:
    int number(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    std::string_view pick(std::initializer_list<std::string_view> choices) {
        return choices.begin()[number(static_cast<int>(choices.size()))];
    }

    std::string name() {
        std::string out(pick({"", "", "", "gx:", "p:", "a-b."}));
        out += pick({"kml", "Placemark", "name", "wpt", "ele", "x", "Point", "coordinates", "_y", "desc"});
        return out;
    }

    std::string text() {
        std::string out;
        const int pieces = number(5);
        for (int i = 0; i < pieces; ++i) {
            out += pick({"Red Lion", " ", "\n    ", "\r\n", "\r", "\t", "-5.6,50.1,0", "&amp;", "&lt;b&gt;", "&#233;",
                         "&#x20AC;", "caf\xC3\xA9", "\xF0\x9F\x98\x80", "]]x", "]x", ">", "<![CDATA[a<b>&c]]>",
                         "<!-- c -->", "\"'", "&quot;&apos;"});
        }
        return out;
    }

    std::string value() {
        std::string out;
        const int pieces = number(4);
        for (int i = 0; i < pieces; ++i) {
            out += pick({"50.1", " ", "\t", "\n", "\r\n", "\r", "&amp;", "&#10;", "&#9;", "&lt;", ">", "\xC3\xA9",
                         "http://a/b?c=d"});
        }
        return out;
    }

    void element(std::string& out, int depth) {
        const std::string tag = name();
        out += "<" + tag;
        const int attributes = number(3);
        for (int i = 0; i < attributes; ++i) {
            const char quote = chance(2) ? '"' : '\'';
            out += pick({" ", "\n  ", "\t"});
            out += pick({"id", "lat", "lon", "xmlns:gx", "href", "xsi:schemaLocation"});
            out += std::to_string(i);
            out += pick({"=", " = "});
            out += quote + value() + quote;
        }
        if (depth > 3 || chance(6)) {
            out += pick({"/>", " />"});
            return;
        }
        out += ">";
        const int children = number(depth == 0 ? 6 : 4);
        for (int i = 0; i < children; ++i) {
            out += text();
            if (chance(2)) element(out, depth + 1);
        }
        out += text();
        out += "</" + tag;
        out += pick({">", " >", "\n>"});
    }

    std::mt19937 random_;
};

TEST(PlainXml, RandomDocumentsGiveExpatsEvents) {
    DocumentMaker maker(20261217);
    int plain = 0, refused = 0;
    constexpr int kDocuments = 20000;
    for (int i = 0; i < kDocuments; ++i) {
        std::string document = maker.document();
        const bool damaged = maker.chance(2);
        if (damaged) maker.damage(document);
        const Listening listening = static_cast<Listening>(i % 3);
        const bool tookIt = ExpectSameEvents(document, listening);
        plain += tookIt ? 1 : 0;
        refused += tookIt ? 0 : 1;
        if (!damaged) {
            EXPECT_TRUE(tookIt) << document;
        }
        if (::testing::Test::HasFailure()) break;
    }
    // Both readers were really compared: many documents went each way.
    EXPECT_GT(plain, kDocuments / 2);
    EXPECT_GT(refused, kDocuments / 10);
}

TEST(PlainXml, LongDocumentKeepsPlacesAcrossExpatsPieces) {
    const test::TestFolder folder;
    // Longer than one of the pieces expat is fed, with multibyte characters
    // and CR LF line ends all the way.
    std::string document = "<gpx>\r\n";
    for (int i = 0; document.size() < 300 * 1024; ++i) {
        document += "  <wpt lat=\"5" + std::to_string(i % 10) + ".1\" lon=\"-1.5\">\r\n    <name>caf\xC3\xA9 " +
                    std::to_string(i) + " &amp; \xE2\x82\xAC</name>\r\n  </wpt>\r\n";
    }
    document += "</gpx>\r\n";
    // Over 2 MiB in the file: read into huge pages.
    for (int i = 0; document.size() < 2500 * 1024; ++i) document += "<!-- a comment that pads the file -->\r\n";
    EXPECT_TRUE(ExpectSameEvents(document, Listening::SomeElements, folder.pathIn("long.gpx")));
}

TEST(PlainXml, PlacesCountLinesAndCharactersAsExpatDoes) {
    const std::string document = "ab\r\ncd\re\n\xC3\xA9x";
    const char* data = document.data();
    const struct {
        std::size_t offset;
        std::uint64_t line, column;
    } cases[] = {{0, 1, 0}, {2, 1, 2}, {4, 2, 0}, {7, 3, 0}, {9, 4, 0}, {11, 4, 1}};
    XmlPlace last;
    for (const auto& c : cases) {
        const XmlPlace fresh = PlaceIn(document, data + c.offset);
        last = PlaceIn(document, data + c.offset, last);  // counted on from the place before
        EXPECT_EQ(fresh.line, c.line) << c.offset;
        EXPECT_EQ(fresh.column, c.column) << c.offset;
        EXPECT_EQ(last.line, c.line) << c.offset;
        EXPECT_EQ(last.column, c.column) << c.offset;
    }
}

}  // namespace
}  // namespace wms
