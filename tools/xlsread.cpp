// Reads an Excel 97-2003 workbook for the file import, in a process of its
// own: a damaged or hostile file can at worst end this process, never the
// program. cryoledger-xlsread FILE names | cryoledger-xlsread FILE sheet N
//
// Written to standard output, integers little-endian:
//   names: u32 count, then each name;
//   sheet: u32 rows, then per row u16 cells and each cell;
//   a text: u32 byte length, then its UTF-8 bytes.
// A refusal: exit code 3 and its reason on standard error.

#include "import/TableFile.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <freexl.h>
#include <sys/resource.h>

namespace {

[[noreturn]] void refuse(const char *reason, int code = 0)
{
    if (code)
        std::fprintf(stderr, "%s (error %d)\n", reason, code);
    else
        std::fprintf(stderr, "%s\n", reason);
    std::exit(3);
}

void u32(quint32 v)
{
    const unsigned char b[4] = {uchar(v), uchar(v >> 8), uchar(v >> 16), uchar(v >> 24)};
    std::fwrite(b, 1, 4, stdout);
}

void u16(quint16 v)
{
    const unsigned char b[2] = {uchar(v), uchar(v >> 8)};
    std::fwrite(b, 1, 2, stdout);
}

void text(const QByteArray &utf8)
{
    u32(quint32(utf8.size()));
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

QByteArray cell(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QByteArray::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return TableFile::formatNumber(v.value.double_value, QString()).toUtf8();
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        // Whatever the file's bytes, only valid UTF-8 goes out.
        return v.value.text_value ? QString::fromUtf8(v.value.text_value).toUtf8() : QByteArray();
    default:
        return QByteArray();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        refuse("usage: cryoledger-xlsread FILE names | FILE sheet N");
    // A sheet of this format has at most 65,536 x 256 cells; the reader holds
    // them all, and no more than that is allowed.
#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
    // (The address sanitizer's shadow memory alone is larger.)
    const rlimit memory{1536ull << 20, 1536ull << 20};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit cpu{120, 120};
    setrlimit(RLIMIT_CPU, &cpu);

    const bool names = QByteArray(argv[2]) == "names";
    const void *handle = nullptr;
    const int rc = names ? freexl_open_info(argv[1], &handle) : freexl_open(argv[1], &handle);
    if (rc != FREEXL_OK)
        refuse("not a readable Excel 97-2003 workbook", rc);
    unsigned int protection = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK && protection == FREEXL_BIFF_OBFUSCATED)
        refuse("the workbook is protected by a password");
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 || sheets > 65535)
        refuse("the workbook has no sheets");

    if (names) {
        u32(sheets);
        for (unsigned int i = 0; i < sheets; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(handle, (unsigned short)i, &name) != FREEXL_OK)
                refuse("the workbook's sheet names cannot be read");
            text(name ? QString::fromUtf8(name).toUtf8() : QByteArray());
        }
        freexl_close(handle);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    const long sheet = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
    if (sheet < 0 || sheet >= long(sheets) || freexl_select_active_worksheet(handle, (unsigned short)sheet) != FREEXL_OK)
        refuse("the workbook has no such sheet");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        refuse("the workbook's sheet cannot be read");
    if (rows > unsigned(TableFile::MaxRows) || columns > TableFile::MaxColumns)
        refuse("the workbook's sheet is larger than any sheet of its format");
    u32(rows);
    QList<QByteArray> row;
    for (unsigned int r = 0; r < rows; ++r) {
        row.clear();
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            row << (freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK ? cell(value) : QByteArray());
        }
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
        u16(quint16(row.size()));
        for (const QByteArray &t : row)
            text(t);
    }
    freexl_close(handle);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
