#include "core/paths.hpp"
#include "toolkit/text.hpp"

#include <cctype>

namespace wms {

namespace {

bool IsDrivePath(std::string_view path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           IsPathSeparator(path[2]);
}

// Length of the part a shortened path always keeps: "D:\" for a drive path, the
// leading separators of an absolute or network path, nothing for a relative one.
std::size_t RootLength(std::string_view path) {
    if (IsDrivePath(path)) return 3;
    std::size_t n = 0;
    while (n < path.size() && IsPathSeparator(path[n])) ++n;
    return n;
}

std::size_t FindSeparator(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (IsPathSeparator(text[i])) return i;
    }
    return std::string_view::npos;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

SplitPath SplitExtension(std::string_view path) {
    const std::string_view p = TrimRight(path);
    // Only the file's own name counts: a dot in a folder name ("maps.ov2/london")
    // is no extension, and a name without a dot has none.
    std::size_t nameStart = p.size();
    while (nameStart > 0 && !IsPathSeparator(p[nameStart - 1])) --nameStart;
    const auto dot = p.rfind('.');
    SplitPath result;
    if (dot == std::string_view::npos || dot < nameStart) return result;
    const std::size_t k = dot + 1;  // 1-based position of the dot
    result.stem = p.substr(0, k);
    result.extension = LowerCase(p.substr(k, 3));
    return result;
}

PathText FolderOfPath(std::string_view path) {
    const std::string_view p = TrimRight(path);
    std::size_t k = 0;
    for (std::size_t i = p.size(); i > 0; --i) {
        if (IsPathSeparator(p[i - 1])) {
            k = i;
            break;
        }
    }
    return PathText(p.substr(0, k));
}

PathText ShortenPath(std::string_view path, int maxLength) {
    std::string result(TrimRight(path));
    if (static_cast<int>(result.size()) <= maxLength) return PathText(result);

    const std::size_t root = RootLength(result);
    while (static_cast<int>(result.size()) > maxLength - 3) {
        // Drop the outermost folder name after the root, with its separator.
        const std::size_t next = FindSeparator(result, root);
        if (next == std::string::npos) {
            // Only a file name is left: show it without the root and without "...".
            return PathText(std::string_view(result).substr(root));
        }
        result.erase(root, next - root + 1);
    }
    // The separator shown after "..." is the one the path itself uses.
    char separator = '\\';
    if (root > 0 && IsPathSeparator(result[root - 1])) {
        separator = result[root - 1];
    } else if (const auto first = FindSeparator(path, 0); first != std::string_view::npos) {
        separator = path[first];
    }
    return PathText(result.substr(0, root) + "..." + separator + result.substr(root));
}

}  // namespace wms
