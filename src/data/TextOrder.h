#pragma once

#include <QtGlobal>

// The database's order of text in the binary collation of UTF8 (and of text
// without a character set), kept in memory: lists sort and place rows by it
// without asking the database.
namespace TextOrder {

// Bytes compared as the database compares them: the shorter value is taken
// as padded with blanks. Negative, zero or positive.
int comparePadded(const char *a, int na, const char *b, int nb);
// Below the blank the order depends on how the database reads the rows: an
// index drops trailing blanks from its keys ("a" before "a\t"), a sort pads
// with them ("a\t" before "a"). False for such text: the database decides.
bool known(const char *text, int size);
// RDB$DB_KEY as the record number it stands for: the order in which a
// statement without ORDER BY reads the rows.
quint64 recordNumber(const char *key, int size);

}
