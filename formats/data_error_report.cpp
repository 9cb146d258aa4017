/*
 * Joins message, record and hint into one text, parted by carriage returns, and hands it to the
 * reporter as a data error.
 */
#include "formats/data_error_report.hpp"
#include "toolkit/text.hpp"

#include <string>


namespace wms {

void DataErrorReport(Reporter& reporter, DataErrorMode mode, std::string_view message, std::string_view hint, std::string_view record) {
    std::string text(TrimRight(message));
    text += "\r\rIn record: ";
    text += TrimRight(record);
    text += '\r';
    // In a mode other than these two, the hint stands without a label.
    if (mode == DataErrorMode::Format) {
        text += "Correct format is: ";
    } else if (mode == DataErrorMode::Reading) {
        text += "Reading: ";
    }
    text += TrimRight(hint);
    reporter.ReportFailure(FailureKind::DataError, kIconExclamation, text, "Data Error");
}

}  // namespace wms
