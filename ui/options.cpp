#include "ui/options.hpp"

#include "core/clock.hpp"
#include "core/state.hpp"
#include "core/trace.hpp"
#include "resources/resource_ids.hpp"
#include "toolkit/dialogs/dialogs.hpp"

namespace wms {

namespace {
// The proximity is shown with one decimal.
constexpr std::string_view kProximityFormat = "F7.1";
}  // namespace

void Options(GarminOptionsType& GarminOptions) {
    TraceLog("Subroutine Options");
    const GarminOptionsType before = GarminOptions;
    LoadDialog(ids::kGarminDialog);
    SetFieldText(ids::kGarminPrefix, GarminOptions.prefix.trimmed());

    // Date and time from one reading of the clock, so they never straddle midnight.
    const std::tm now = LocalNow();
    GarminOptions.date = DateText(now);
    GarminOptions.time = TimeText(now);
    SetFieldText(ids::kGarminDate, GarminOptions.date.trimmed());
    SetFieldText(ids::kGarminTime, GarminOptions.time.trimmed());
    SetFieldInteger(ids::kGarminAltitude, GarminOptions.altitude);
    SetFieldReal(ids::kGarminProximity, GarminOptions.proximity, kProximityFormat);
    SetFieldInteger(ids::kGarminSymbol, GarminOptions.symbol);

    if (!ShowModalDialog()) {
        // Cancel keeps every value as it was before the dialog opened.
        GarminOptions = before;
        UnloadDialog();
        TraceLog("Exit Subroutine Options");
        return;
    }

    // Texts are cut to the setting's length; empty number fields read as -999.
    GarminOptions.prefix = GetFieldText(ids::kGarminPrefix);
    GarminOptions.date = GetFieldText(ids::kGarminDate);
    GarminOptions.time = GetFieldText(ids::kGarminTime);
    GarminOptions.altitude = GetFieldInteger(ids::kGarminAltitude);
    GarminOptions.symbol = GetFieldInteger(ids::kGarminSymbol);
    GarminOptions.proximity = GetFieldReal(ids::kGarminProximity);
    UnloadDialog();
    TraceLog("Exit Subroutine Options");
}

void Maptech_options(MaptechOptionsType& MaptechOptions) {
    TraceLog("Subroutine Maptech_options");
    LoadDialog(ids::kMaptechDialog);
    // Index 0 (no symbol) selects no entry of the list.
    SetFieldChoice(ids::kMaptechSymbol, MaptechOptions.symbolIndex);
    SetFieldText(ids::kMaptechPrefix, MaptechOptions.prefix.trimmed());

    if (!ShowModalDialog()) {
        UnloadDialog();  // Cancel: the options stay as they were
        TraceLog("Exit Subroutine Maptech_options");
        return;
    }

    // The selected entry, else the entry whose text was typed, else 0.
    MaptechOptions.symbolIndex = GetFieldChoice(ids::kMaptechSymbol);
    MaptechOptions.prefix = GetFieldText(ids::kMaptechPrefix);
    UnloadDialog();
    TraceLog("Exit Subroutine Maptech_options");
}

}  // namespace wms
