/*
 * Reads one XML document twice, once with the reader's usual choice and once with expat alone, and
 * compares the two transcripts. A handler writes each event as a line of text, and a reporter
 * gathers the failures and log lines raised meanwhile, which are put after the events. In one
 * listening mode the handler also changes what it asks of the reader during the reading, so the
 * switching itself is compared.
 */
#include "fuzz/xml_check.hpp"

#include <fstream>
#include <optional>

#include "core/file_io.hpp"
#include "core/reporter.hpp"
#include "formats/xml_input.hpp"

namespace wms::fuzz {

namespace {

class RecordingReporter final : public Reporter {
public:
    std::string shown;

protected:
    void showFailure(const Failure& failure) override {
        shown += "[failure ";
        shown += failure.text;
        shown += " | ";
        shown += failure.place;
        shown += "]\n";
    }
    void showLogLine(std::string_view line, bool) override {
        shown += "[log ";
        shown += line;
        shown += "]\n";
    }
};

// Writes down every event a reader hands over, with its place.
class Recorder final : public XmlHandler {
public:
    Recorder(InputFile& in, Listening listening) : input_(in, *this, "a test file"), listening_(listening) {}

    std::string run(bool expatOnly) {
        if (expatOnly) input_.readWithExpatOnly();
        // These settings come before run(), which does the reading. With SomeElements text starts
        // unwanted, until a tag asks for it.
        input_.wantCharacters(listening_ != Listening::SomeElements);
        input_.run();
        flush();
        return events_;
    }

    void startElement(std::string_view name, const char** attributes) override {
        flush();
        events_ += "<";
        events_ += name;
        // Names and values take turns in the array, and a null pointer ends it.
        for (const char** a = attributes; *a != nullptr; a += 2) {
            events_ += " ";
            events_ += a[0];
            events_ += "=[";
            events_ += a[1];
            events_ += "]";
        }
        events_ += " @" + input_.place() + "\n";
        // The length of the name decides: "wpt" with 3 letters asks for text, "name" with 4 turns
        // it off.
        if (listening_ == Listening::SomeElements) input_.wantCharacters(name.size() % 2 == 1);
        // The count hits 3 only once, so the error is reported once, after the third start tag has
        // been written down.
        if (listening_ == Listening::ReportAtThird && ++starts_ == 3) {
            input_.reportDataError(DataErrorMode::Reading, "Stopped here", "a hint");
            input_.stop();
        }
    }
    void endElement(std::string_view name) override {
        flush();
        events_ += "</";
        events_ += name;
        events_ += " @" + input_.place() + "\n";
        if (listening_ == Listening::SomeElements) input_.wantCharacters(name.size() % 3 == 0);
    }
    void characters(std::string_view text) override { text_ += text; }
    void endDocument() override { events_ += "[end]\n"; }

private:
    // Text comes in pieces cut where each reader likes: one event for a run.
    void flush() {
        if (text_.empty()) return;
        events_ += "text [" + text_ + "]\n";
        text_.clear();
    }

    XmlInput input_;
    Listening listening_;
    std::string events_;
    std::string text_;
    int starts_ = 0;
};

}  // namespace

std::string XmlEventsOf(const std::string& document, bool expatOnly, Listening listening, const std::string& path) {
    RecordingReporter reporter;
    if (!path.empty()) {
        // The stream is a temporary that ends with this statement, so the file is closed before
        // InputFile opens it below.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << document;
    }
    std::optional<InputFile> in;
    if (path.empty()) {
        in.emplace("test.xml", document, reporter);
    } else {
        in.emplace(path, reporter);
    }
    Recorder recorder(*in, listening);
    std::string events = recorder.run(expatOnly);
    return events + reporter.shown;
}

std::string CompareXmlReaders(const std::string& document, Listening listening, const std::string& path) {
    const std::string fast = XmlEventsOf(document, false, listening, path);
    const std::string expat = XmlEventsOf(document, true, listening, path);
    if (fast == expat) return {};
    return "as read:\n" + fast + "\nby expat alone:\n" + expat;
}

}  // namespace wms::fuzz
