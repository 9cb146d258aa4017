#include "ui/qt/file_selector.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "ui/qt/message_box.hpp"
#include "ui/qt/qt_text.hpp"

namespace wms {

QStringList QtNameFilters(std::string_view filter) {
    const QStringList parts = ShownText(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString listed = parts[i + 1].trimmed();
        const QString patterns = QString(listed).replace(';', ' ');
        if (description.isEmpty() && patterns.isEmpty()) continue;
        // Qt reads the patterns from the bracket at the end, separated by blanks;
        // a description showing them in the "*.a;*.b" form gets them in Qt's.
        if (description.endsWith("(" + listed + ")")) description.chop(listed.size() + 2);
        if (!description.endsWith("(" + patterns + ")")) description = description.trimmed() + " (" + patterns + ")";
        filters << description;
    }
    return filters;
}

QString DefaultSuffixOf(const QString& nameFilter) {
    static const QRegularExpression pattern(R"(\(\*\.([A-Za-z0-9]+)[^)]*\)\s*$)");
    const QRegularExpressionMatch match = pattern.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool RunFileSelector(QWidget* parent, std::string_view filter, FileDialogMode mode, std::string& path,
                     std::string_view title) {
    QFileDialog dialog(parent, ShownText(title));
    dialog.setObjectName(mode == FileDialogMode::Open ? "openFileDialog" : "saveFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(mode == FileDialogMode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    const QStringList filters = QtNameFilters(filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());

    // The starting path: its folder is shown, its file name proposed.
    const QString start = PathToQString(path);
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        if (start.endsWith('/') || info.isDir()) {
            dialog.setDirectory(start);
        } else {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
    if (mode == FileDialogMode::Save) {
        dialog.setDefaultSuffix(DefaultSuffixOf(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& chosen) { dialog.setDefaultSuffix(DefaultSuffixOf(chosen)); });
    }

    while (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) continue;
        const QFileInfo info(chosen.first());
        if (!info.absoluteDir().exists()) {
            ShowPlainMessage(&dialog, QMessageBox::Warning, dialog.windowTitle(),
                             info.absolutePath() + "\nThe folder does not exist. Check the path and try again.");
            continue;
        }
        if (mode == FileDialogMode::Open && !info.exists()) {
            // A file to read must be there: the dialog stays open to choose again.
            ShowPlainMessage(&dialog, QMessageBox::Warning, dialog.windowTitle(),
                             info.fileName() + "\nThis file does not exist. Check the name and try again.");
            continue;
        }
        path = PathFromQString(info.absoluteFilePath());
        return true;
    }
    return false;
}

}  // namespace wms
