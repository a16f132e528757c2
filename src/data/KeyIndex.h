#pragma once

#include <QHash>

#include <vector>

// Key to row. Keys that fill most of the range they span (record IDs, given
// out one after another) are kept in an array of rows, four bytes a key; keys
// spread thinly go to a hash instead.
class KeyIndex
{
public:
    int value(qint64 key) const;   // -1 when absent
    int count() const { return m_count; }
    void insert(qint64 key, int row);          // replaces the key's row
    void insertIfAbsent(qint64 key, int row);  // a key held keeps its row
    void remove(qint64 key);
    size_t memoryUsed() const;

private:
    // The slot of key in the array, made room for; -1 when the keys are (or
    // with this one would be) too thinly spread for an array.
    qint64 slotFor(qint64 key);
    void goSparse();
    void goDense();

    qint64 m_base = 0;          // the key of m_rows[0]
    std::vector<int> m_rows;    // -1: no such key
    QHash<qint64, int> m_hash;  // the keys, while they are spread thinly
    bool m_sparse = false;
    qint64 m_low = 0;           // the least and greatest key held in the hash
    qint64 m_high = 0;
    int m_count = 0;
};
