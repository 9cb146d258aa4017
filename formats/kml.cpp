#include "formats/kml.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/file_io.hpp"
#include "core/number_read.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "formats/data_error_report.hpp"
#include "formats/utf8_input.hpp"
#include "formats/xml_input.hpp"
#include "formats/write_rules.hpp"
#include "formats/xml_output.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr std::string_view kFileKind = "KML 2.2 file";
constexpr std::string_view kCoordinatesHint = "<coordinates>-0.125,51.5</coordinates> or with ,altitude";
constexpr std::size_t kTextLimit = 128;
constexpr std::size_t kCoordinatesLimit = 256;

// ---------------------------------------------------------------- description markup

// The text of an HTML description without its markup, fed piece by piece: tags
// are dropped (block tags such as <br> and <p> leave a blank), the content of
// <script> and <style> is dropped, and character references (&amp;, &#233;,
// &nbsp;) become their characters. Anything that only looks like markup ("a < b",
// "Fish & Chips") stays as written.
class HtmlText {
public:
    explicit HtmlText(LineText& out) : out_(out) {}

    void clear() {
        state_ = State::Text;
        pending_.clear();
        skipping_ = false;
    }

    void append(std::string_view text) {
        for (char c : text) append(c);
    }

    // At the end of the element: whatever is held back is text after all.
    void finish() {
        if (state_ == State::Reference || state_ == State::AfterLess) emit(pending_);
        clear();
    }

private:
    enum class State { Text, AfterLess, Tag, Quoted, Reference };

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsAlnum(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

    void emit(std::string_view text) {
        if (!skipping_) out_.append(text);
    }

    void append(char c) {
        switch (state_) {
            case State::Text:
                if (c == '<') {
                    state_ = State::AfterLess;
                    pending_ = "<";
                } else if (c == '&') {
                    state_ = State::Reference;
                    pending_ = "&";
                } else {
                    emit(std::string_view(&c, 1));
                }
                break;
            case State::AfterLess:
                if (IsLetter(c) || c == '/' || c == '!' || c == '?') {
                    state_ = State::Tag;
                    tagName_.clear();
                    closing_ = c == '/';
                    if (IsLetter(c)) tagName_ += AsciiLower(c);
                } else {
                    emit(pending_);
                    state_ = State::Text;
                    append(c);
                }
                break;
            case State::Tag:
                if (c == '>') {
                    endTag();
                } else if (c == '"' || c == '\'') {
                    quote_ = c;
                    state_ = State::Quoted;
                } else if (IsAlnum(c) && tagName_.size() < 10 && !nameDone_) {
                    tagName_ += AsciiLower(c);
                } else if (!tagName_.empty()) {
                    nameDone_ = true;
                }
                break;
            case State::Quoted:
                if (c == quote_) state_ = State::Tag;
                break;
            case State::Reference:
                if (c == ';') {
                    emit(Reference(pending_.substr(1)));
                    state_ = State::Text;
                } else if ((IsAlnum(c) || (c == '#' && pending_.size() == 1)) && pending_.size() < 12) {
                    pending_ += c;
                } else {
                    emit(pending_);
                    state_ = State::Text;
                    append(c);
                }
                break;
        }
    }


    void endTag() {
        state_ = State::Text;
        nameDone_ = false;
        static constexpr std::string_view kBlockTags[] = {"br", "p", "div", "li", "tr", "td", "th", "h1", "h2",
                                                          "h3", "h4", "h5", "h6", "hr", "table", "ul", "ol"};
        if (tagName_ == "script" || tagName_ == "style") skipping_ = !closing_;
        for (std::string_view block : kBlockTags) {
            if (tagName_ == block) out_.append(' ');
        }
    }

    // The character a reference stands for, or the reference as written when it
    // is none we know.
    static std::string Reference(std::string_view name) {
        if (name == "amp") return "&";
        if (name == "lt") return "<";
        if (name == "gt") return ">";
        if (name == "quot") return "\"";
        if (name == "apos") return "'";
        if (name == "nbsp") return " ";
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            unsigned long value = 0;
            bool valid = !digits.empty();
            for (char d : digits) {
                const int digit = (d >= '0' && d <= '9') ? d - '0'
                                  : hex && AsciiLower(d) >= 'a' && AsciiLower(d) <= 'f' ? AsciiLower(d) - 'a' + 10
                                                                              : -1;
                if (digit < 0 || value > 0x10FFFF) valid = false;
                if (digit >= 0) value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
            }
            if (valid && value >= 0x20 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                return Utf8Of(static_cast<char32_t>(value));
            }
        }
        return "&" + std::string(name) + ";";
    }

    static std::string Utf8Of(char32_t c) {
        std::string out;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        return out;
    }

    LineText& out_;
    State state_ = State::Text;
    std::string pending_;  // "<" or a reference not yet ended
    std::string tagName_;
    bool nameDone_ = false;
    bool closing_ = false;
    bool skipping_ = false;  // inside <script> or <style>
    char quote_ = '"';
};

// ---------------------------------------------------------------- reading

struct Position {
    float longitude = 0.0f, latitude = 0.0f;
    std::int32_t altitude = kUnsetAltitude;
    bool altitudeRounded = false;  // the table holds whole metres
};

class KmlReader final : public XmlHandler {
public:
    KmlReader(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter,
              std::vector<std::string>* links = nullptr)
        : table_(table), settings_(settings), reporter_(reporter), input_(in, *this, kFileKind), links_(links) {}
    void run() { input_.run(); }

    void startElement(std::string_view name, const char**) override {
        ++depth_;
        if (depth_ == 1) {
            if (name != "kml") fail(DataErrorMode::Format, "Not a KML file: the first element is not kml", "<kml ...>");
            return;
        }
        if (name == "Placemark" && placemarkDepth_ == 0) {
            placemarkDepth_ = depth_;
            name_.clear();
            description_.clear();
            descriptionMarkup_.clear();
            positions_.clear();
            return;
        }
        if (links_ != nullptr && placemarkDepth_ == 0) {
            if (name == "NetworkLink" && linkDepth_ == 0) {
                linkDepth_ = depth_;
            } else if (linkDepth_ != 0 && (name == "href" || name == "Url" || name == "Link")) {
                if (name == "href") {
                    startField(Field::Href);
                    href_.clear();
                }
            }
        }
        if (placemarkDepth_ == 0) return;
        if (depth_ == placemarkDepth_ + 1 && name == "name") {
            startField(Field::Name);
        } else if (depth_ == placemarkDepth_ + 1 && name == "description") {
            startField(Field::Description);
        } else if (name == "Point" && pointDepth_ == 0) {
            pointDepth_ = depth_;
            coordinates_.clear();
        } else if (pointDepth_ != 0 && depth_ == pointDepth_ + 1 && name == "coordinates") {
            startField(Field::Coordinates);
            coordinates_.clear();  // a second coordinates element replaces the first
        }
    }

    void endElement(std::string_view) override {
        if (field_ != Field::None && depth_ == fieldDepth_) {
            if (field_ == Field::Description) descriptionMarkup_.finish();
            if (field_ == Field::Href && !href_.text().empty() && !href_.cut()) links_->emplace_back(href_.text());
            field_ = Field::None;
            input_.wantCharacters(false);
        }
        if (pointDepth_ != 0 && depth_ == pointDepth_) endPoint();
        if (placemarkDepth_ != 0 && depth_ == placemarkDepth_) endPlacemark();
        if (linkDepth_ != 0 && depth_ == linkDepth_) linkDepth_ = 0;
        --depth_;
    }

    void characters(std::string_view text) override {
        switch (field_) {
            case Field::Name: name_.append(text); break;
            case Field::Description: descriptionMarkup_.append(text); break;
            case Field::Coordinates: coordinates_.append(text); break;
            case Field::Href: href_.append(text); break;
            case Field::None: break;
        }
    }

    void endDocument() override { losses_.log(reporter_); }

private:
    enum class Field { None, Name, Description, Coordinates, Href };

    void startField(Field field) {
        field_ = field;
        fieldDepth_ = depth_;
        input_.wantCharacters(true);
    }

    void fail(DataErrorMode mode, std::string_view message, std::string_view hint) {
        if (stopped_) return;
        input_.reportDataError(mode, message, hint);
        stop();
    }
    void stop() {
        input_.stop();
        stopped_ = true;
    }

    bool readCoordinate(std::string_view text, Axis axis, float& value) {
        const auto failure = [this](DataErrorMode mode, std::string_view message, std::string_view hint) {
            fail(mode, message, hint);
        };
        return ReadDegrees(text, axis, value, failure, [] {
            return DataErrorText{DataErrorMode::Format, "Cannot read the coordinates", kCoordinatesHint};
        });
    }

    // One longitude,latitude[,altitude] tuple; blanks after a comma are allowed.
    // A Point without coordinates, or with empty ones, holds no position: it
    // adds none, and a placemark left without any is counted as one without a point.
    void endPoint() {
        pointDepth_ = 0;
        if (stopped_) return;
        std::string tuple;
        for (char c : coordinates_.text()) {
            if (c == ' ' && !tuple.empty() && tuple.back() == ',') continue;
            tuple += c;
        }
        if (tuple.empty()) return;
        if (coordinates_.cut() || tuple.find(' ') != std::string::npos) {
            return fail(DataErrorMode::Format, "A Point needs one position", kCoordinatesHint);
        }
        const std::size_t comma = tuple.find(',');
        const std::size_t secondComma = comma == std::string::npos ? comma : tuple.find(',', comma + 1);
        if (comma == std::string::npos) return fail(DataErrorMode::Format, "Cannot read the coordinates", kCoordinatesHint);
        Position position;
        const std::string_view view(tuple);
        if (!readCoordinate(view.substr(0, comma), Axis::Longitude, position.longitude)) return;
        if (!readCoordinate(view.substr(comma + 1, secondComma - comma - 1), Axis::Latitude, position.latitude)) return;
        if (secondComma != std::string::npos) {
            const std::optional<double> altitude = ParseDecimal(view.substr(secondComma + 1));
            if (!altitude || !(std::fabs(*altitude) < std::numeric_limits<std::int32_t>::max())) {
                return fail(DataErrorMode::Format, "Cannot read the altitude", kCoordinatesHint);
            }
            const long rounded = std::lround(*altitude);
            position.altitude = static_cast<std::int32_t>(rounded);
            position.altitudeRounded = static_cast<double>(rounded) != *altitude;
        }
        // More than the table_ can hold is not kept: the storage limit stops reading.
        if (positions_.size() <= static_cast<std::size_t>(table_.capacity())) positions_.push_back(position);
    }

    void endPlacemark() {
        placemarkDepth_ = 0;
        if (stopped_) return;
        if (positions_.empty()) {
            losses_.add(InputLoss::PlacemarksWithoutPoint);
            return;
        }
        PoiEntry placemark;
        const bool cut = SetUtf8Texts(placemark, name_.text(), description_.text()) || name_.cut() ||
                         description_.cut();
        for (const Position& position : positions_) {
            if (cut) losses_.add(InputLoss::TextsCut);
            if (position.altitudeRounded) losses_.add(InputLoss::AltitudesRounded);
            PoiEntry* entry = AddEntry(table_, reporter_);
            if (entry == nullptr) return stop();
            *entry = placemark;
            entry->longitude = position.longitude;
            entry->latitude = position.latitude;
            entry->altitude = position.altitude;
        }
    }

    PoiTable& table_;
    const ConverterSettings& settings_;
    Reporter& reporter_;
    XmlInput input_;
    int depth_ = 0;
    int placemarkDepth_ = 0;  // depth of the open Placemark, 0 outside one
    int pointDepth_ = 0;      // depth of the open Point, 0 outside one
    bool stopped_ = false;
    Field field_ = Field::None;
    int fieldDepth_ = 0;
    LineText name_{kTextLimit};
    LineText description_{kTextLimit, true};
    HtmlText descriptionMarkup_{description_};
    LineText coordinates_{kCoordinatesLimit};
    std::vector<Position> positions_;
    InputLosses losses_;
    // The documents the file's network links name, gathered when asked for (KMZ).
    std::vector<std::string>* links_;
    int linkDepth_ = 0;  // depth of the open NetworkLink, 0 outside one
    LineText href_{kCoordinatesLimit};
};

}  // namespace

void ReadKml(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter) {
    KmlReader reader(in, table, settings, reporter);
    reader.run();
}

void ReadKmlDocument(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter,
                     std::vector<std::string>& links) {
    KmlReader reader(in, table, settings, reporter, &links);
    reader.run();
}

void WriteKml(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out)) return;
    if (!out.open()) return;
    WriteKmlLines(table, settings, reporter, [&out](std::string_view line) { out.writeLine(line); });
    out.commit();
}

void WriteKmlLines(const PoiTable& table, const ConverterSettings& settings, Reporter& reporter,
                   const std::function<void(std::string_view)>& writeLine) {
    writeLine(kXmlDeclaration);
    writeLine(R"(<kml xmlns="http://www.opengis.net/kml/2.2">)");
    writeLine("  <Document>");
    std::string record;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = table.Poi(i);
        const EntryXmlTexts texts = XmlTextsOf(entry, settings.TextCodePage, true);
        if (texts.changed) ++reporter.WriterChanges.changedTextEntries;
        record = "    <Placemark>\r\n      <name>" + texts.name + "</name>\r\n      <description>" + texts.comment +
                 "</description>\r\n      <Point><coordinates>" + DegreesText(entry.longitude) + "," +
                 DegreesText(entry.latitude);
        if (entry.altitude != kUnsetAltitude) record += "," + std::to_string(entry.altitude);
        record += "</coordinates></Point>\r\n    </Placemark>";
        writeLine(record);
    }
    writeLine("  </Document>");
    writeLine("</kml>");
}

}  // namespace wms
