#include "data/TextCodec.h"

#include <QStringEncoder>

namespace {
// Windows-1252 code points for bytes 0x80..0x9F; 0 marks bytes without a character.
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};
}

// Converts between QString and bytes in UTF-8 or Windows-1252. UTF-8 is left to Qt. Windows-1252
// maps one byte to one UTF-16 unit, through kCp1252High for 0x80..0x9F and as the same number
// elsewhere. unstorable, encode and encodeInto share fitsWindows1252 for the reverse direction, so
// decoding and all three encoders agree on which characters exist.
QString TextCodec::decode(const char *data, int size, Charset cs)
{
    if (cs == Charset::Utf8)
        return QString::fromUtf8(data, size);
    // Windows-1252 output has exactly one unit per input byte.
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (int i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        // Bytes whose table entry is 0, and all bytes outside 0x80..0x9F, keep their byte value as
        // the code point.
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            dst[i] = QChar(kCp1252High[b - 0x80]);
        else
            dst[i] = QChar(b);
    }
    return out;
}

namespace {
bool fitsWindows1252(char16_t u, char *byte)
{
    // For example, U+00E9 becomes byte 0xE9. Zero table entries never match here, because u is at
    // least 0x80 in this search.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        *byte = static_cast<char>(u);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == u) {
            *byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}
}

QString TextCodec::unstorable(const QString &text, Charset cs)
{
    QString out;
    if (cs == Charset::Utf8) {
        // Lone surrogates are the only thing UTF-8 cannot carry.
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // A valid surrogate pair is skipped whole; only surrogates left unpaired are reported.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.isSurrogate() && !out.contains(c))
                out += c;
        }
        return out;
    }
    char byte;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // No character outside the BMP fits in one byte, so the whole pair is reported as one
        // two-unit string.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const QString pair = text.mid(i, 2);
            if (!out.contains(pair))
                out += pair;
            ++i;
            continue;
        }
        if (!fitsWindows1252(c.unicode(), &byte) && !out.contains(c))
            out += c;
    }
    return out;
}

QByteArray TextCodec::encode(const QString &text, Charset cs)
{
    if (cs == Charset::Utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        char mapped;
        if (!fitsWindows1252(c.unicode(), &mapped))
            mapped = '?';
        out.append(mapped);
    }
    return out;
}

qsizetype TextCodec::encodedSpace(qsizetype length, Charset cs)
{
    // A UTF-16 unit takes at most 3 UTF-8 bytes, and a pair takes 4 for its 2 units. For example,
    // 10 units need room for 30 bytes.
    return cs == Charset::Utf8 ? 3 * length : length;
}

qsizetype TextCodec::encodeInto(QStringView text, Charset cs, char *out)
{
    if (cs == Charset::Utf8) {
        // A lone surrogate is an encoding error; stateless, so nothing carries over.
        QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        const char *end = utf8.appendToBuffer(out, text);
        return utf8.hasError() ? -1 : end - out;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Bytes go straight into out, so on -1 the bytes before the first unfit character are
        // already written.
        if (!fitsWindows1252(text[i].unicode(), out + i))
            return -1;
    }
    return text.size();
}
