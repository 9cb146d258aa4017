#pragma once
// The file selector of the Qt backend: Qt's own file dialog (the same on every
// desktop) with the options the program relies on.

#include <QStringList>
#include <string>
#include <string_view>

#include "toolkit/dialogs/dialogs.hpp"

class QWidget;

namespace wms {

// "desc|pattern|desc|pattern|" as Qt's name filters, e.g. "TomTom Text (*.asc)";
// a description that does not already show its pattern gets it in brackets.
QStringList QtNameFilters(std::string_view filter);
// The extension a name filter adds to a bare name ("ov2" for "... (*.ov2)"), or "".
QString DefaultSuffixOf(const QString& nameFilter);

// Shows the selector; on OK replaces path and returns true.
//   Open: the folder of a typed name must exist, and so must the file: a name
//     that names no file is refused with a box and the selector stays open.
//   Save: the folder must exist; replacing a file needs the user's consent; a
//     name typed without an extension gets that of the selected file type.
bool RunFileSelector(QWidget* parent, std::string_view filter, FileDialogMode mode, std::string& path,
                     std::string_view title);

}  // namespace wms
