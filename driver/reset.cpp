#include "driver/reset.hpp"

#include "core/clock.hpp"
#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "core/trace.hpp"
#include "formats/write_rules.hpp"

namespace wms {

void ResetProgramState() {
    SetClockForTesting(std::nullopt);  // first: the Garmin date and time below read the clock
    ClearTable();
    PoiTable.release();  // no memory held, and the window's limit of 10000 entries
    GarminOptions = InitialGarminOptions();
    MaptechOptions = InitialMaptechOptions();
    AscCoordMode = false;
    OverlayIndex = false;
    TextCodePage = kDefaultCodePage;
    ChangedTextEntries = 0;
    WriterChanges = {};
    ForgetCoordinatesAsRead();

    QuitRequested = false;
    DataAltered = false;
    ProgramFolder.clear();
    InputFileName.clear();
    OutputFileName.clear();
    ExtensionCode.clear();
    ClearRecordedFailure();

    CloseTraceLog();
    TraceFlags = 0;
    ResetMessageLog();
    SetMessageLogListener({});
}

}  // namespace wms
