#pragma once
// The main window's commands: the dispatch of a menu or toolbar command id, and
// the status bar texts that the commands show.

#include <string>
#include <string_view>

#include "core/state.hpp"

namespace wms {

class Desktop;

// Status bar part 1: the coordinate form of TomTom ASCII output.
inline constexpr std::string_view kStatusLongLat = " ASC file output coords: Long/Lat";
inline constexpr std::string_view kStatusOsgb = " ASC file output coords: OSGB";

// Status bar part 3: the code page of the 8-bit formats (Options > Text encoding).
std::string EncodingStatusLine(std::string_view codePage);

// Checks the code page's item of Options > Text encoding (and no other) and
// shows it in status bar part 3.
void ShowTextEncoding(std::string_view codePage);

// Status bar part 2 after the Garmin dialog (and at start-up), e.g.
// " Garmin Prefix: WPT, Alt:-9999, Proximity:    0.0, Symbol:  2".
std::string GarminStatusLine(const GarminOptionsType& garmin);
// Status bar part 2 after the Maptech dialog, e.g.
// " Maptech Waypoint symbol:  23, Short name prefix: WPT".
std::string MaptechStatusLine(const MaptechOptionsType& maptech);

// The text of the About box, lines separated by carriage returns.
std::string AboutText();

// Runs the command of a menu item or toolbar button; an unknown id does nothing.
void DispatchCommand(Desktop& desktop, int commandId);

}  // namespace wms
