#pragma once

#include <QByteArray>
#include <QString>

// Databases made by older installations name no character set and hold
// Windows-1252 text; everything newer is UTF-8.
namespace TextCodec {
enum class Charset { Utf8, Windows1252 };

QString decode(const char *data, int size, Charset cs);
QByteArray encode(const QString &text, Charset cs);
// The distinct characters of text that cs cannot hold, in their first order;
// empty when everything can be stored.
QString unstorable(const QString &text, Charset cs);
}
