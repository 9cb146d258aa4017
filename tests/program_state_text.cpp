#include "tests/program_state_text.hpp"

#include <charconv>
#include <ctime>

#include "core/clock.hpp"
#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "core/trace.hpp"
#include "formats/write_rules.hpp"

namespace wms::test {

namespace {

// Without a precision, std::to_chars writes the shortest text that reads back as the same double,
// so two values differing in the last bit give different lines. The longest such text has 24
// characters, which fits in 32.
std::string Number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Whether the clock gives the real time (no test moment is set).
bool ClockIsReal() {
    // mktime may alter its argument, so it gets a named copy. The margin of 2 seconds covers a
    // tick between the two clock readings.
    std::tm shown = LocalNow();
    const std::time_t difference = std::mktime(&shown) - std::time(nullptr);
    return difference >= -2 && difference <= 2;
}

// A date or time taken from the clock during the last few seconds shows as
// "(now)", so that two states taken a moment apart compare equal.
std::string ClockText(std::string_view text, std::string (*form)(const std::tm&)) {
    // Tries the present second and the five before it. At 10:00:05 a text made at 10:00:03 matches
    // when back is 2; a date taken just before midnight matches in the same way.
    const std::time_t now = std::time(nullptr);
    for (std::time_t back = 0; back <= 5; ++back) {
        const std::time_t moment = now - back;
        std::tm local{};
        localtime_r(&moment, &local);
        if (form(local) == text) return "(now)";
    }
    return Quoted(text);
}

}  // namespace

std::vector<std::string> ProgramStateText() {
    std::vector<std::string> lines;
    auto add = [&lines](std::string name, const std::string& value) { lines.push_back(name + " = " + value); };

    add("PoiCount", std::to_string(PoiCount));
    add("PoiTable entries built", std::to_string(PoiTable.built()));
    add("PoiTable capacity", std::to_string(PoiTable.capacity()));
    add("GarminOptions.prefix", Quoted(GarminOptions.prefix.view()));
    add("GarminOptions.date", ClockText(GarminOptions.date.trimmed(), DateText));
    add("GarminOptions.time", ClockText(GarminOptions.time.trimmed(), TimeText));
    add("GarminOptions.altitude", std::to_string(GarminOptions.altitude));
    add("GarminOptions.proximity", Number(GarminOptions.proximity));
    add("GarminOptions.symbol", std::to_string(GarminOptions.symbol));
    add("MaptechOptions.symbolIndex", std::to_string(MaptechOptions.symbolIndex));
    add("MaptechOptions.prefix", Quoted(MaptechOptions.prefix.view()));
    add("AscCoordMode", AscCoordMode ? "true" : "false");
    add("OverlayIndex", OverlayIndex ? "true" : "false");
    add("TextCodePage", Quoted(TextCodePage));
    add("ChangedTextEntries", std::to_string(ChangedTextEntries));
    add("WriterChanges", std::to_string(WriterChanges.replacedEntries) + " " +
                             std::to_string(WriterChanges.cutEntries) + " " + Quoted(WriterChanges.cutField) + " " +
                             std::to_string(WriterChanges.cutLength));
    add("coordinates as read (g_valuesAsRead)", std::to_string(CoordinatesAsReadCount()));

    add("QuitRequested", QuitRequested ? "true" : "false");
    add("DataAltered", DataAltered ? "true" : "false");
    add("ProgramFolder", Quoted(ProgramFolder.trimmed()));
    add("TraceFlags", std::to_string(TraceFlags));
    add("trace file open", TraceLogIsOpen() ? "true" : "false");
    add("InputFileName", Quoted(InputFileName.trimmed()));
    add("OutputFileName", Quoted(OutputFileName.trimmed()));
    add("ExtensionCode", Quoted(ExtensionCode.view()));
    add("recorded failure", std::to_string(static_cast<int>(RecordedFailure())));

    add("MessageLog.count", std::to_string(MessageLog.count));
    // Goes through the whole capacity, not just the first MessageLog.count lines, so text left
    // behind in an unused slot shows up too.
    for (int k = 0; k < kMessageLogCapacity; ++k) {
        add("MessageLog.lines[" + std::to_string(k) + "]", Quoted(MessageLog.lines[k].trimmed()));
    }
    add("message log listener", HasMessageLogListener() ? "set" : "none");
    add("clock", ClockIsReal() ? "real" : "set by a test");
    return lines;
}

}  // namespace wms::test
