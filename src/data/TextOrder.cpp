#include "data/TextOrder.h"

#include <algorithm>

int TextOrder::comparePadded(const char *a, int na, const char *b, int nb)
{
    const int n = std::max(na, nb);
    for (int i = 0; i < n; ++i) {
        const unsigned char x = i < na ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char y = i < nb ? static_cast<unsigned char>(b[i]) : ' ';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool TextOrder::known(const char *text, int size)
{
    return std::none_of(text, text + size, [](char ch) { return static_cast<unsigned char>(ch) < ' '; });
}

// Relation id, the high byte of the record number, then its low four bytes,
// in the engine's (little-endian) byte order.
quint64 TextOrder::recordNumber(const char *key, int size)
{
    if (size < 8)
        return 0;
    const auto byte = [key](int i) { return quint64(static_cast<unsigned char>(key[i])); };
    return byte(2) << 32 | byte(7) << 24 | byte(6) << 16 | byte(5) << 8 | byte(4);
}
