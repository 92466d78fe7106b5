#pragma once

#include <QString>
#include <QStringList>

// The comment blocks that open each settings file, with the modification time filled in
// (en-US general form). Every character, tabs and blanks included, is part of the file format.
namespace fileheaders {

QStringList cropFile(const QString& stamp);
QStringList StoredProgramList(const QString& stamp);
QStringList barcodeFormat(const QString& stamp);
QStringList countMode(const QString& stamp);
QStringList authorized(const QString& stamp, const QString& operatorCode, const QString& adminCode);
QStringList inventory(const QString& stamp);
QStringList substitute(const QString& stamp);

} // namespace fileheaders
