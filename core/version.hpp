#pragma once
#include <string_view>

namespace wms {
// The program's version text: written into file headers and shown by --version.
inline constexpr std::string_view kVersionText = "Waymarkshift version 1.00";
}  // namespace wms
