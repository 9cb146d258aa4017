#pragma once
// Waymarkshift's engine as a library.
//
// A Session is one run: it reads files of points of interest into its table
// (open, append), and saves the table in the format the output's extension
// selects (save). Everything it reports (failures, progress lines) goes through
// the Reporter you give it; its settings (the Garmin and Maptech option values,
// the code page of the 8-bit formats, the grid form of .asc output, the overlay
// index, the table's capacity) are yours to set before a command. Sessions share
// nothing: several may run at once, one per thread, each with its own Reporter.
//
//     MyReporter reporter;               // derives from wms::Reporter
//     wms::Session session(reporter);
//     session.settings().TextCodePage = "WINDOWS-1251";
//     if (session.open("in.asc").ok() && session.save("out.gpx").ok()) ...
//
// examples/library/convert.cpp is a whole program built this way.

#include "core/reporter.hpp"
#include "core/state.hpp"
#include "driver/session.hpp"
#include "formats/format_table.hpp"
