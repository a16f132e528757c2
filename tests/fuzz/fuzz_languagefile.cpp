// A language text file in the program folder, as the texts are looked up.

#include "i18n/LanguageTexts.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    {
        QFile file(dir.filePath(QStringLiteral("Babel_en.ini")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    LanguageTexts texts(dir.path());
    texts.fileState();
    texts.fileProblem();
    texts.ReadLanguageFromIni(QStringLiteral("username"));
    texts.ReadLanguageFromIni(QStringLiteral("Import_file_reading"));
    return 0;
}
