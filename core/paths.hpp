#pragma once
// Path operations on blank-padded texts. Both backslash and slash count as folder
// separators, so drive paths and POSIX paths work alike.

#include <string>
#include <string_view>

#include "core/fixed_text.hpp"
#include "core/state.hpp"

namespace wms {

struct SplitPath {
    PathText stem;     // up to and including the last dot (blank when there is none)
    FixedText<3> extension;  // the three characters after it, A-Z lowered
};

// Splits at the last dot of the file's own name: D:\Maps\PUBS.OV2 gives "ov2", a
// name ending in .ov21 gives "ov2"; a name without a dot (even in a folder whose
// name has one) gives a blank stem and a blank extension.
SplitPath SplitExtension(std::string_view path);

// The folder part with its trailing separator, or blank when there is none.
PathText FolderOfPath(std::string_view path);

// A path shortened for display to at most about maxLength characters: outer folder
// names are dropped after the root (D:\ or /) and replaced by "...".
PathText ShortenPath(std::string_view path, int maxLength);

bool IsPathSeparator(char c);

}  // namespace wms
