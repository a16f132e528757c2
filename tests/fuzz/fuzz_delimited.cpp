// CSV, TSV and other delimited text, in any encoding.

#include "import/TableFile.h"

#include <cstddef>
#include <cstdint>

// Any bytes go to readDelimited; a CryoError is an accepted refusal, but a returned row whose cell
// count differs from the header count traps, so the fuzzer records that input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const FileTable table = TableFile::readDelimited(bytes);
        for (const QStringList &row : table.rows) {
            if (row.size() != table.headers.size())
                __builtin_trap();
        }
    } catch (const CryoError &) {
    }
    return 0;
}
