#pragma once
// Conversions between the program's byte texts and Qt's strings. The program
// keeps bytes as they are; what it shows is read as UTF-8 where the bytes are
// valid UTF-8 and as Latin-1 otherwise, so every byte shows as something.

#include <QString>
#include <string>
#include <string_view>

namespace wms {

QString ShownText(std::string_view bytes);
// A field's text as the program reads it (the fields take ASCII only).
std::string FieldBytes(const QString& text);
// File paths in the encoding of the file system.
QString PathToQString(std::string_view path);
std::string PathFromQString(const QString& path);

}  // namespace wms
