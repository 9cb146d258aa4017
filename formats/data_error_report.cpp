#include "formats/data_error_report.hpp"

#include <string>

#include "core/state.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

namespace {
std::string_view TrimRight(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}
}  // namespace

void DataErrorReport(int mode, std::string_view message, std::string_view hint, std::string_view record) {
    std::string text(TrimRight(message));
    text += "\r\rIn record: ";
    text += TrimRight(record);
    text += '\r';
    if (mode == kFormatError) {
        text += "Correct format is: ";
    } else if (mode != kRangeError) {
        text += "Reading: ";
    }
    text += TrimRight(hint);
    ShowMessageBox(kButtonsOk, kIconExclamation, 1, text, "Data Error");
    QuitRequested = true;
}

}  // namespace wms
