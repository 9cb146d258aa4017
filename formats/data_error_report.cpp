#include "formats/data_error_report.hpp"

#include <string>


namespace wms {

namespace {
std::string_view TrimRight(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}
}  // namespace

void DataErrorReport(DataErrorMode mode, std::string_view message, std::string_view hint, std::string_view record) {
    std::string text(TrimRight(message));
    text += "\r\rIn record: ";
    text += TrimRight(record);
    text += '\r';
    if (mode == DataErrorMode::Format) {
        text += "Correct format is: ";
    } else if (mode == DataErrorMode::Reading) {
        text += "Reading: ";
    }
    text += TrimRight(hint);
    ReportFailure(FailureKind::DataError, kIconExclamation, text, "Data Error");
}

}  // namespace wms
