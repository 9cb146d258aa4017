#include "formats/kml.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

std::string PercentDecoded(std::string_view text) {
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

namespace {

constexpr std::string_view kFileKind = "KML 2.2 file";
constexpr std::string_view kCoordinatesHint = "<coordinates>-0.125,51.5</coordinates> or with ,altitude";
constexpr std::size_t kTextLimit = 128;
constexpr std::size_t kCoordinatesLimit = 256;
constexpr std::size_t kLabelLimit = 4096;  // a folder's name, a style's id or icon

// The symbol an icon's address names: its file name, percent escapes decoded
// ("icons/fuel%20station.png" gives "fuel station.png").
std::string KmlIconName(std::string_view href) {
    const std::size_t slash = href.find_last_of("/\\");
    if (slash != std::string_view::npos) href = href.substr(slash + 1);
    const std::string name = PercentDecoded(href);
    // A percent escape may spell bytes that are no UTF-8: the text stays as written then.
    return IsUtf8(name) ? name : std::string(href);
}

// The address the writer gives a symbol's icon: its name with the characters
// that would make it a path or an escape (/ \ %) percent-escaped, so that the
// reader's file name gives the symbol back.
std::string KmlIconHref(std::string_view symbol) {
    std::string href;
    for (char c : symbol) {
        if (c == '/' || c == '\\' || c == '%') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            href += '%';
            href += kHex[static_cast<unsigned char>(c) >> 4];
            href += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            href += c;
        }
    }
    return href;
}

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
              KmlDocumentLinks* links = nullptr)
        : table_(table), settings_(settings), reporter_(reporter), input_(in, *this, kFileKind), links_(links) {}
    void run() { input_.run(); }

    void startElement(std::string_view name, const char** attributes) override {
        ++depth_;
        if (depth_ == 1) {
            if (name != "kml") fail(DataErrorMode::Format, "Not a KML file: the first element is not kml", "<kml ...>");
            return;
        }
        if (startStyleElement(name, attributes)) return;
        if (name == "Placemark" && placemarkDepth_ == 0) {
            placemarkDepth_ = depth_;
            name_.clear();
            description_.clear();
            descriptionMarkup_.clear();
            positions_.clear();
            placemarkStyle_.clear();
            placemarkIcon_.reset();
            return;
        }
        if (name == "Folder" && placemarkDepth_ == 0) {
            folders_.push_back({depth_, std::string()});
            return;
        }
        if (name == "name" && placemarkDepth_ == 0 && !folders_.empty() && folders_.back().depth == depth_ - 1) {
            startField(Field::FolderName);
            label_.clear();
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
        if (depth_ == placemarkDepth_ + 1 && name == "styleUrl") {
            startField(Field::PlacemarkStyleUrl);
            label_.clear();
        } else if (depth_ == placemarkDepth_ + 1 && name == "name") {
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
            if (field_ == Field::Href && !href_.text().empty() && !href_.cut()) {
                links_->documents.emplace_back(href_.text());
            }
            endLabelField();
            field_ = Field::None;
            input_.wantCharacters(false);
        }
        if (pointDepth_ != 0 && depth_ == pointDepth_) endPoint();
        if (placemarkDepth_ != 0 && depth_ == placemarkDepth_) endPlacemark();
        if (linkDepth_ != 0 && depth_ == linkDepth_) linkDepth_ = 0;
        if (!folders_.empty() && folders_.back().depth == depth_) folders_.pop_back();
        endStyleElement();
        --depth_;
    }

    void characters(std::string_view text) override {
        switch (field_) {
            case Field::Name: name_.append(text); break;
            case Field::Description: descriptionMarkup_.append(text); break;
            case Field::Coordinates: coordinates_.append(text); break;
            case Field::Href: href_.append(text); break;
            case Field::FolderName:
            case Field::PlacemarkStyleUrl:
            case Field::StyleHref:
            case Field::PairKey:
            case Field::PairStyleUrl: label_.append(text); break;
            case Field::None: break;
        }
    }

    void endDocument() override {
        resolveStyles();
        losses_.log(reporter_);
    }

private:
    enum class Field {
        None, Name, Description, Coordinates, Href,
        FolderName, PlacemarkStyleUrl, StyleHref, PairKey, PairStyleUrl
    };

    // ------------------------------------------------ folders and styles
    //
    // A placemark's category is the name of the innermost Folder around it; its
    // symbol is the file name of its style's icon: a Style of its own, or the one
    // its styleUrl names ("#id"), directly or through a StyleMap's "normal" pair.
    // Styles may follow the placemarks that use them, so the named ones are
    // looked up once the document is read.

    bool startStyleElement(std::string_view name, const char** attributes) {
        if (name == "Style" && styleDepth_ == 0) {
            styleDepth_ = depth_;
            const char* id = XmlAttribute(attributes, "id");
            styleId_ = id != nullptr ? id : "";
            styleIcon_.reset();
            return true;
        }
        if (name == "StyleMap" && styleMapDepth_ == 0 && placemarkDepth_ == 0) {
            styleMapDepth_ = depth_;
            const char* id = XmlAttribute(attributes, "id");
            styleMapId_ = id != nullptr ? id : "";
            return true;
        }
        if (styleDepth_ != 0) {
            if (name == "IconStyle") iconStyleDepth_ = depth_;
            if (name == "href" && iconStyleDepth_ != 0) {
                startField(Field::StyleHref);
                label_.clear();
            }
            return true;
        }
        if (styleMapDepth_ != 0) {
            if (name == "Pair") {
                pairKey_.clear();
                pairUrl_.clear();
            } else if (name == "key" || name == "styleUrl") {
                startField(name == "key" ? Field::PairKey : Field::PairStyleUrl);
                label_.clear();
            }
            return true;
        }
        return false;
    }

    void endStyleElement() {
        if (iconStyleDepth_ != 0 && depth_ == iconStyleDepth_) iconStyleDepth_ = 0;
        if (styleDepth_ != 0 && depth_ == styleDepth_) {
            styleDepth_ = 0;
            if (placemarkDepth_ != 0) {
                placemarkIcon_ = styleIcon_;
            } else if (!styleId_.empty() && styleIcon_) {
                styles_[styleId_] = std::move(*styleIcon_);
            }
        }
        if (styleMapDepth_ != 0 && depth_ == styleMapDepth_ + 1 && pairKey_ == "normal" && !styleMapId_.empty()) {
            styleMaps_[styleMapId_] = pairUrl_;
        }
        if (styleMapDepth_ != 0 && depth_ == styleMapDepth_) styleMapDepth_ = 0;
    }

    void endLabelField() {
        const std::string text(Trim(label_.text(), kWhiteSpace));
        switch (field_) {
            case Field::FolderName: folders_.back().name = text; break;
            case Field::PlacemarkStyleUrl: placemarkStyle_ = text; break;
            case Field::StyleHref: styleIcon_ = StyleIcon{KmlIconName(text), text}; break;
            case Field::PairKey: pairKey_ = text; break;
            case Field::PairStyleUrl: pairUrl_ = text; break;
            default: break;
        }
    }

    // The id a styleUrl names: "#id", or "file.kml#id" of which only the id is looked up.
    static std::string_view StyleId(std::string_view url) {
        const std::size_t hash = url.rfind('#');
        return hash == std::string_view::npos ? url : url.substr(hash + 1);
    }

    void resolveStyles() {
        for (const StyledRun& run : styled_) {
            std::string id(StyleId(styleUrls_[run.url]));
            if (const auto map = styleMaps_.find(id); map != styleMaps_.end()) id = StyleId(map->second);
            const auto style = styles_.find(id);
            if (style == styles_.end() || run.first > table_.PoiCount()) continue;
            SharedText symbol;
            const bool cut = SetSharedText(table_, symbol, style->second.name);
            const std::int32_t last = std::min(run.first + run.count - 1, table_.PoiCount());
            for (std::int32_t position = run.first; position <= last; ++position) {
                table_.Poi(position).symbolName = symbol;
                if (cut) losses_.add(InputLoss::LabelsCut);
            }
            noteIcon(style->second.href, symbol);
        }
        styled_.clear();
        styleUrls_.clear();
        styleUrlIds_.clear();
    }

    // Notes that the entry at position takes the style its placemark's styleUrl
    // names, once the document is read. Placemarks in a row mostly name the
    // same style: they share one run, so that the note costs no memory per entry.
    void noteStyled(std::int32_t position, const std::string& url) {
        if (styleUrls_.empty() || styleUrls_[lastUrl_] != url) {
            const auto [found, added] = styleUrlIds_.try_emplace(url, static_cast<std::uint32_t>(styleUrls_.size()));
            if (added) styleUrls_.push_back(url);
            lastUrl_ = found->second;
        }
        if (!styled_.empty()) {
            StyledRun& run = styled_.back();
            if (run.url == lastUrl_ && run.first + run.count == position) {
                ++run.count;
                return;
            }
        }
        styled_.push_back({position, 1, lastUrl_});
    }

    // For KMZ: the icon an entry's symbol came from, once per address.
    void noteIcon(const std::string& href, SharedText symbol) {
        if (links_ == nullptr || symbol.isUnset() || !iconsNoted_.insert(href).second) return;
        links_->icons.emplace_back(href, symbol);
    }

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
        std::string& tuple = tuple_;  // kept from point to point for its memory
        tuple.clear();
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
        bool labelCut = !folders_.empty() && SetSharedText(table_, placemark.category, folders_.back().name);
        if (placemarkIcon_) {
            labelCut = SetSharedText(table_, placemark.symbolName, placemarkIcon_->name) || labelCut;
            noteIcon(placemarkIcon_->href, placemark.symbolName);
        }
        const bool styleLater = !placemarkIcon_ && !placemarkStyle_.empty();
        for (const Position& position : positions_) {
            if (cut) losses_.add(InputLoss::TextsCut);
            if (labelCut) losses_.add(InputLoss::LabelsCut);
            if (position.altitudeRounded) losses_.add(InputLoss::AltitudesRounded);
            PoiEntry* entry = AddEntry(table_, reporter_);
            if (entry == nullptr) return stop();
            *entry = placemark;
            entry->longitude = position.longitude;
            entry->latitude = position.latitude;
            entry->altitude = position.altitude;
            if (styleLater) noteStyled(table_.PoiCount(), placemarkStyle_);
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
    std::string tuple_;  // the coordinates without blanks after commas
    InputLosses losses_;
    // The documents and icons the file points at, gathered when asked for (KMZ).
    KmlDocumentLinks* links_;
    std::unordered_set<std::string> iconsNoted_;
    int linkDepth_ = 0;  // depth of the open NetworkLink, 0 outside one
    LineText href_{kCoordinatesLimit};
    // Folders and styles (see startStyleElement).
    struct OpenFolder {
        int depth;
        std::string name;
    };
    std::vector<OpenFolder> folders_;
    LineText label_{kLabelLimit};
    int styleDepth_ = 0, iconStyleDepth_ = 0, styleMapDepth_ = 0;
    std::string styleId_, styleMapId_, pairKey_, pairUrl_;
    struct StyleIcon {
        std::string name;  // the symbol it gives (its file name)
        std::string href;  // its address as written
    };
    std::optional<StyleIcon> styleIcon_;      // the icon of the open Style
    std::string placemarkStyle_;              // the open placemark's styleUrl
    std::optional<StyleIcon> placemarkIcon_;  // the icon of the open placemark's own Style
    std::unordered_map<std::string, StyleIcon> styles_;       // icon by style id
    std::unordered_map<std::string, std::string> styleMaps_;  // the normal style's url by StyleMap id
    // Entries whose style is looked up at the end: runs of positions that name the same styleUrl.
    struct StyledRun {
        std::int32_t first;
        std::int32_t count;
        std::uint32_t url;  // in styleUrls_
    };
    std::vector<StyledRun> styled_;
    std::vector<std::string> styleUrls_;                          // each styleUrl named, once
    std::unordered_map<std::string, std::uint32_t> styleUrlIds_;  // its place in styleUrls_
    std::uint32_t lastUrl_ = 0;
};

}  // namespace

void ReadKml(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter) {
    KmlReader reader(in, table, settings, reporter);
    reader.run();
}

void ReadKmlDocument(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter,
                     KmlDocumentLinks& links) {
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
                   const std::function<void(std::string_view)>& writeLine,
                   const std::unordered_map<std::uint32_t, std::string>* iconHrefs) {
    writeLine(kXmlDeclaration);
    writeLine(R"(<kml xmlns="http://www.opengis.net/kml/2.2">)");
    writeLine("  <Document>");
    // One shared Style per symbol, numbered in the order the symbols first appear.
    std::unordered_map<std::uint32_t, std::size_t> styleOf;
    std::string record;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const SharedText symbol = table.Poi(i).symbolName;
        if (symbol.isUnset() || styleOf.contains(symbol.id)) continue;
        const std::size_t number = styleOf.size() + 1;
        styleOf.emplace(symbol.id, number);
        bool unused = false;
        std::string href;
        if (iconHrefs != nullptr) {
            if (const auto given = iconHrefs->find(symbol.id); given != iconHrefs->end()) href = given->second;
        }
        if (href.empty()) href = KmlIconHref(table.text(symbol));
        record = "    <Style id=\"s" + std::to_string(number) + "\"><IconStyle><Icon><href>" +
                 XmlEscaped(href, unused) + "</href></Icon></IconStyle></Style>";
        writeLine(record);
    }
    EntryXmlTexts texts;
    const auto writePlacemark = [&](const PoiEntry& entry, std::string_view in) {
        XmlTextsOf(entry, settings.TextCodePage, true, texts);
        if (texts.changed) ++reporter.WriterChanges.changedTextEntries;
        // Built piece by piece into the one record, which keeps its memory from entry to entry.
        const auto add = [&record](std::initializer_list<std::string_view> pieces) {
            for (std::string_view piece : pieces) record += piece;
        };
        const auto addNumber = [&record](auto number) {
            char text[24];
            record.append(text, std::to_chars(text, text + sizeof text, number).ptr);
        };
        record.clear();
        add({in, "<Placemark>\r\n", in, "  <name>", texts.name, "</name>\r\n", in, "  <description>", texts.comment,
             "</description>\r\n"});
        if (!entry.symbolName.isUnset()) {
            add({in, "  <styleUrl>#s"});
            addNumber(styleOf[entry.symbolName.id]);
            add({"</styleUrl>\r\n"});
        }
        add({in, "  <Point><coordinates>"});
        AppendDegreesText(record, entry.longitude);
        record += ',';
        AppendDegreesText(record, entry.latitude);
        if (entry.altitude != kUnsetAltitude) {
            record += ',';
            addNumber(entry.altitude);
        }
        add({"</coordinates></Point>\r\n", in, "</Placemark>"});
        writeLine(record);
    };
    // Entries without a category stand in the Document; the others are grouped
    // into one Folder per category, in the order the categories first appear.
    std::vector<std::uint32_t> categories;
    std::unordered_map<std::uint32_t, std::vector<std::int32_t>> members;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = table.Poi(i);
        if (entry.category.isUnset()) {
            writePlacemark(entry, "    ");
            continue;
        }
        auto [group, added] = members.try_emplace(entry.category.id);
        if (added) categories.push_back(entry.category.id);
        group->second.push_back(i);
    }
    for (std::uint32_t category : categories) {
        bool unused = false;
        writeLine("    <Folder>");
        writeLine("      <name>" + XmlEscaped(table.text(SharedText{category}), unused) + "</name>");
        for (std::int32_t position : members[category]) writePlacemark(table.Poi(position), "      ");
        writeLine("    </Folder>");
    }
    writeLine("  </Document>");
    writeLine("</kml>");
}

}  // namespace wms
