#pragma once
// The PNG images compiled into the program (generated from resources/images by
// the build).

#include <span>

namespace wms {

// Eight 16 x 16 toolbar button images side by side.
std::span<const unsigned char> ToolbarStripPng();
// The 32 x 32 program icon.
std::span<const unsigned char> ProgramIconPng();

}  // namespace wms
