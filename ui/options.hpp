#pragma once
// The two option dialogs: each loads its dialog, puts the current settings into
// the fields, shows the dialog until the user presses OK (which reads every field
// back into the settings) or Cancel (which keeps the settings as they were), and
// discards the dialog.

#include "core/state.hpp"

namespace wms {

// Edits the Garmin options in the Garmin Waypoint Options dialog. Every opening sets
// the Garmin date and time to the moment of opening.
void Options(GarminOptionsType& GarminOptions);

// Edits the Maptech options in the Maptech Options dialog.
void Maptech_options(MaptechOptionsType& MaptechOptions);

}  // namespace wms
