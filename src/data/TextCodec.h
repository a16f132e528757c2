#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Databases made by older installations name no character set and hold
// Windows-1252 text; everything newer is UTF-8.
namespace TextCodec {
enum class Charset { Utf8, Windows1252 };

QString decode(const char *data, int size, Charset cs);
QByteArray encode(const QString &text, Charset cs);
// The distinct characters of text that cs cannot hold, in their first order;
// empty when everything can be stored.
QString unstorable(const QString &text, Charset cs);

// The bytes encodeInto may need for text of this many UTF-16 units.
qsizetype encodedSpace(qsizetype length, Charset cs);
// Writes text's bytes to out, which has encodedSpace(text.size()) bytes of
// room; the bytes written, or -1 when cs cannot hold some character (then
// unstorable names them).
qsizetype encodeInto(QStringView text, Charset cs, char *out);
}
