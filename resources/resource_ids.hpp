#pragma once
// The numbers that tie the resources to the program: the menu, toolbar and
// dialog ids, the command ids that the menu and toolbar send, and the field ids
// of the dialogs.

#include <array>
#include <string_view>

namespace wms::ids {

inline constexpr int kMainMenu = 30001;
inline constexpr int kMainToolbar = 30101;

// Commands sent by the menu and the toolbar.
inline constexpr int kCommandOpen = 40002;
inline constexpr int kCommandSave = 40003;
inline constexpr int kCommandExit = 40005;
inline constexpr int kCommandAbout = 40007;
inline constexpr int kCommandExitButton = 40010;  // the toolbar's last button
inline constexpr int kCommandHelp = 40011;
inline constexpr int kCommandLongLat = 40013;
inline constexpr int kCommandOsgb = 40014;
inline constexpr int kCommandAppend = 40016;
inline constexpr int kCommandGarmin = 40019;
inline constexpr int kCommandMaptech = 40020;
// File > Recent files: the list's entries send kRecentFilesList + 1, + 2 ...
inline constexpr int kRecentFilesList = 40100;
inline constexpr int kRecentFilesMost = 8;
// Options > Text encoding: the code pages of the 8-bit formats offered there
// (each one the converter's --codepage takes; WINDOWS-1252 is the default of
// both), sending kCommandCodePage + their index.
inline constexpr int kCommandCodePage = 40200;
inline constexpr std::array<std::string_view, 13> kCodePageChoices = {
    "WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256",
    "WINDOWS-1257", "WINDOWS-1258", "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-15",  "UTF-8",
};

// The OK button of every dialog, and the Cancel button of the option dialogs.
inline constexpr int kOkButton = 1;
inline constexpr int kCancelButton = 2;

// About box.
inline constexpr int kAboutDialog = 101;
inline constexpr int kAboutText = 1001;

// Garmin waypoint options.
inline constexpr int kGarminDialog = 102;
inline constexpr int kGarminFrame = 1002;
inline constexpr int kGarminPrefix = 1010;
inline constexpr int kGarminDate = 1012;
inline constexpr int kGarminTime = 1013;
inline constexpr int kGarminAltitude = 1014;
inline constexpr int kGarminProximity = 1005;
inline constexpr int kGarminSymbol = 1004;

// Maptech options.
inline constexpr int kMaptechDialog = 103;
inline constexpr int kMaptechFrame = 1002;
inline constexpr int kMaptechSymbol = 1008;
inline constexpr int kMaptechPrefix = 1003;

}  // namespace wms::ids
