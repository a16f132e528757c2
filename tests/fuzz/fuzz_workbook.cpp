// Any file the import is given: XLSX, ODS, XLS or text, told apart by content.

#include "import/TableFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        const QStringList sheets = TableFile::sheetNames(path);
        TableFile::read(path, 0);
        if (sheets.size() > 1)
            TableFile::read(path, 1);
    } catch (const CryoError &) {
    }
    return 0;
}
