/*
 * Forwards the program's free toolkit functions to one installed backend, so that callers need not
 * know which implementation is behind them. A backend must be installed before the first forwarded
 * call, or that call throws std::logic_error. The text, file copy and command argument helpers
 * work without a backend; the arguments come from a list stored once at startup by the main
 * routine or whoever else calls the setter.
 */
#include "ui/toolkit/toolkit.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace wms {

namespace {

// Borrowed, not owned: nothing here deletes it, so the installer must keep the object alive while
// calls can still arrive, or install nullptr first.
ToolkitBackend* g_backend = nullptr;
std::vector<std::string> g_arguments;

ToolkitBackend& Backend() {
    // A missing backend is a programming error in a main routine or a test, never
    // something a user can cause.
    if (g_backend == nullptr) throw std::logic_error("no toolkit backend installed");
    return *g_backend;
}

}  // namespace

void InstallToolkitBackend(ToolkitBackend* backend) { g_backend = backend; }
ToolkitBackend* InstalledToolkitBackend() { return g_backend; }

void StartToolkit() { Backend().StartToolkit(); }
void OpenMainWindow(const MainWindowSpec& spec) { Backend().OpenMainWindow(spec); }
void SetStatusBarParts(const std::vector<int>& rightEdges) { Backend().SetStatusBarParts(rightEdges); }
void SetStatusText(int part, std::string_view text) { Backend().SetStatusText(part, text); }
void LoadToolbar(int toolbarId) { Backend().LoadToolbar(toolbarId); }
void SetMenuCheck(int itemId, bool on) { Backend().SetMenuCheck(itemId, on); }
void NextEvent(int& type, int& commandId) { Backend().NextEvent(type, commandId); }
void ClearTextArea() { Backend().ClearTextArea(); }
void DrawTextAt(int x, int y, std::string_view text) { Backend().DrawTextAt(x, y, text); }
void CloseMainWindow() { Backend().CloseMainWindow(); }
void ShowMessageBox(int buttons, int icon, int defaultButton, std::string_view text, std::string_view title) {
    Backend().ShowMessageBox(buttons, icon, defaultButton, text, title);
}
void ShowHelp(std::string_view helpFile) { Backend().ShowHelp(helpFile); }
void LoadDialog(int dialogId) { Backend().LoadDialog(dialogId); }
void ShowModalDialog() { Backend().ShowModalDialog(); }
void UnloadDialog() { Backend().UnloadDialog(); }
void SetFieldText(int fieldId, std::string_view text) { Backend().SetFieldText(fieldId, text); }
std::string GetFieldText(int fieldId) { return Backend().GetFieldText(fieldId); }
void SetFieldInteger(int fieldId, std::int32_t value) { Backend().SetFieldInteger(fieldId, value); }
std::int32_t GetFieldInteger(int fieldId) { return Backend().GetFieldInteger(fieldId); }
void SetFieldReal(int fieldId, float value, std::string_view displayFormat) {
    Backend().SetFieldReal(fieldId, value, displayFormat);
}
float GetFieldReal(int fieldId) { return Backend().GetFieldReal(fieldId); }
void SetFieldChoice(int fieldId, int entry) { Backend().SetFieldChoice(fieldId, entry); }
int GetFieldChoice(int fieldId) { return Backend().GetFieldChoice(fieldId); }
void SelectFile(std::string_view filter, FileDialogMode mode, std::string& path, std::string_view title) {
    Backend().SelectFile(filter, mode, path, title);
}
int LastDialogResult() { return Backend().LastDialogResult(); }

// Moves leading blanks to the end so the length stays the same: "  ab " has its first other
// character at index 2, giving "ab " plus two blanks. Only spaces count, not tabs, and an
// all-blank text comes back as it was.
std::string JustifyLeft(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string(text.size(), ' ');
    std::string result(text.substr(first));
    result.append(first, ' ');
    return result;
}

// Changes only the bytes A to Z, independent of the locale, so the bytes of multi-byte UTF-8
// characters pass through intact and the length is kept.
std::string LowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// The source is opened first, so an unreadable source fails before the target is truncated. A
// failure while writing can leave a partial target behind. The error pointer may be null.
bool CopyToFile(const std::string& source, const std::string& target, std::string* error) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        if (error) *error = source + ": " + std::strerror(errno);
        return false;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = target + ": " + std::strerror(errno);
        return false;
    }
    out << in.rdbuf();
    // Pushes out buffered bytes now, so that a write error such as a full disk shows in the check
    // below rather than being lost in the destructor.
    out.flush();
    if (!out) {
        if (error) *error = target + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Copies the strings, including the program name at index 0, and replaces any earlier list.
void SetCommandArguments(int argc, char** argv) { g_arguments.assign(argv, argv + argc); }

std::string CommandArgument(int n) {
    if (n == 0) {
        // The program file's full path, independent of how it was started.
        std::vector<char> buffer(4096);
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        // readlink adds no terminating zero, so the string is built from the returned length. If
        // the link can't be read, index 0 falls through to the stored program name.
        if (length > 0) return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    // The sign is tested before the cast, since a negative n would turn into a huge index.
    // Anything outside the list yields an empty string.
    if (n >= 0 && static_cast<std::size_t>(n) < g_arguments.size()) return g_arguments[static_cast<std::size_t>(n)];
    return {};
}

}  // namespace wms
