#pragma once
// Message boxes whose text is always shown as plain text, so that a file name
// holding "<" or "&" is shown as it is and never read as markup.

#include <QMessageBox>

namespace wms {

QMessageBox::StandardButton ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::Ok);

}  // namespace wms
