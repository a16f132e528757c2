// A downloaded body checked before it may replace a file of the program.

#include "update/DownloadCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    DownloadCheck::acceptable(body, DownloadCheck::languageTextFile(), &why);
    DownloadCheck::Expected settings{{QStringLiteral("StrainText")}, {{QStringLiteral("Database"), QStringLiteral("Path")}}};
    DownloadCheck::acceptable(body, settings, &why);
    return 0;
}
