#include "data/TextCodec.h"

namespace {
// Windows-1252 code points for bytes 0x80..0x9F; 0 marks bytes without a character.
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};
}

QString TextCodec::decode(const char *data, int size, Charset cs)
{
    if (cs == Charset::Utf8)
        return QString::fromUtf8(data, size);
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (int i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            dst[i] = QChar(kCp1252High[b - 0x80]);
        else
            dst[i] = QChar(b);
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
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == u) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}
