// A number under a number format code: the first eight bytes the number, the
// rest the code.

#include "import/TableFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(double) + 1)
        return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data) + sizeof value,
                                           qsizetype(size - sizeof value - 1));
    const bool date1904 = data[size - 1] & 1;
    TableFile::formatNumber(value, code, date1904);
    return 0;
}
