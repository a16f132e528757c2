// A settings file: read, every key looked up, one written back.

#include "base/IniFile.h"

#include <cstddef>
#include <cstdint>

// Any bytes become the text of an IniFile under a fixed name; every section and key found is read
// as a string and as an int, then one value built from the first 64 bytes is written and a section
// erased.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniFile file(QStringLiteral("fuzz.ini"), bytes);
    file.unreadable();
    for (const QString &section : file.sections()) {
        for (const QString &key : file.keys(section)) {
            file.readString(section, key);
            file.readInt(section, key, 0);
        }
    }
    file.writeString(QStringLiteral("Database"), QStringLiteral("Path"), QString::fromUtf8(bytes.left(64)));
    file.eraseSection(QStringLiteral("StrainText"));
    return 0;
}
