#pragma once

#include "TestFolder.h"

#include "data/FbConnection.h"

#include <QFile>
#include <QRegularExpression>

// A database as older installations made it: the shipped tables, their text
// columns without a character set, so they hold Windows-1252 only.
inline void makeLegacyDatabase(const QString &path)
{
    QFile::remove(path);
    QString schema = TestFolder::schema();
    schema.replace(QRegularExpression(QStringLiteral("VARCHAR\\((\\d+)\\)")),
                   QStringLiteral("VARCHAR(\\1) CHARACTER SET NONE"));
    FbConnection::createDatabase(path, schema);
}
