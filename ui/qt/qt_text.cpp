/*
 * Converts between byte strings and QString, with separate routes for shown text and for file
 * names.
 */
#include "ui/qt/qt_text.hpp"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

namespace wms {

QString ShownText(std::string_view bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless makes a sequence cut off at the end an error instead of input awaiting more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(view);
    // Meaningful only now, since building the QString runs the decoder.
    if (utf8.hasError()) return QString::fromLatin1(view);
    return text;
}

std::string FieldBytes(const QString& text) { return text.toUtf8().toStdString(); }

QString PathToQString(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace wms
