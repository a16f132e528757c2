#pragma once

#include "data/TextCodec.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Rows fetched from the database, kept compactly: each row one run of bytes
// in a chunked arena, each value a tag and its bytes (nothing more for null,
// a small integer in one or two bytes, text as the database's bytes), decoded
// only when read. A value is found by stepping over the ones before it.
class RowSet
{
public:
    enum class Type { Integer, BigInt, Double, Text, Boolean };

    struct Column
    {
        QString name;              // upper case as the database reports it
        Type type = Type::Text;
        int charLength = 0;        // text columns: characters
        TextCodec::Charset charset = TextCodec::Charset::Utf8;
        int scale = 0;             // decimal places of a scaled number (NUMERIC(9,2): 2)
        int collation = 0;         // text columns: 0 the character set's own (binary) order
    };

    RowSet() = default;
    explicit RowSet(QVector<Column> columns);
    RowSet(RowSet &&other) noexcept;
    RowSet &operator=(RowSet &&other) noexcept;
    ~RowSet();

    const QVector<Column> &columns() const { return m_columns; }
    int columnCount() const { return m_columns.size(); }
    int columnIndex(const QString &name) const;   // -1 when absent; ignores case
    int rowCount() const { return m_rowCount; }

    bool isNull(int row, int col) const;
    qint64 intValue(int row, int col) const;      // null and text read as 0
    double doubleValue(int row, int col) const;
    QString text(int row, int col) const;         // null reads as empty
    QVariant value(int row, int col) const;       // null is an invalid QVariant

    // The stored bytes of a text value; size -1 for null.
    std::pair<const char *, int> rawText(int row, int col) const;
    // A row's values found in one pass, for reading many of them: where each
    // column's value starts, read with the *At functions below.
    void valueStarts(int row, std::vector<const char *> &starts) const;
    static bool nullAt(const char *start);
    std::pair<const char *, int> textAt(int col, const char *start) const;   // size -1 for null
    qint64 intAt(int col, const char *start) const;                        // null reads 0
    // Whether row a of this set holds the values of row b of other (the same columns).
    bool sameRow(int a, const RowSet &other, int b) const;
    // The row as the database puts it among others of the same statement:
    // negative, zero or positive as row a of this set comes before, with or
    // after row b of other (the same columns). Nulls come first, numbers by
    // value, text by its bytes padded with blanks (the binary order of UTF8
    // and of text without a character set). Empty when memory cannot be sure
    // of the database's order (another collation, control characters), so
    // the caller asks the database.
    std::optional<int> compare(int a, const RowSet &other, int b, int col) const;
    // Puts these row numbers in the order of these columns, each compared as
    // compare does (the last column deciding ties). False, the rows in some
    // order, when memory cannot be sure of the database's order for some row
    // or when stop became true meanwhile. Reads the rows only: safe on a
    // worker thread while nothing is written to them.
    bool sortRows(std::vector<int> &rows, const QVector<int> &cols, const std::atomic<bool> &stop) const;
    // A column holding RDB$DB_KEY values compares by record number, the
    // order in which a statement without ORDER BY reads the rows.
    void setRecordKeyColumn(int col) { m_recordKeyColumn = col; }
    int recordKeyColumn() const { return m_recordKeyColumn; }

    // Filling, used while fetching.
    void beginRow();
    // Appends a copy of a row of another set with the same columns.
    void appendRow(const RowSet &other, int row);
    void setNull(int col);
    void setInt(int col, qint64 v);
    void setDouble(int col, double v);
    void setBool(int col, bool v);
    void setBytes(int col, const char *data, int size);

    // Ends filling: the room left after the last row is given back. Rows
    // appended later go into a chunk of their own, a small one.
    void squeeze();
    // For a set known to grow long: rows go straight into full-size chunks,
    // which are kept and used again from one reading to the next, instead
    // of small ones first, each of them fresh pages.
    void fillFullChunks() { m_fullChunks = true; }

    size_t memoryUsed() const;
    // Gives back the chunks kept for the next fetch (after a long reading
    // whose blocks were copied into their list and let go).
    static void releaseSpareChunks();

private:
    // How a column's values are written: a varint (zigzag, plus one), a tag
    // byte and 8 bytes, or a varint length (plus one) and the bytes. A null
    // is the single byte 0 in each.
    enum class Kind : quint8 { Int, Double, Text };

    // A chunk's bytes: a full-size chunk is a mapping of its own, the size
    // and alignment of a large page; smaller ones come from the heap.
    struct FreeBytes
    {
        FreeBytes() noexcept : mapped(false) {}
        explicit FreeBytes(bool m) noexcept : mapped(m) {}
        void operator()(char *p) const noexcept;
        bool mapped;
    };
    using Bytes = std::unique_ptr<char[], FreeBytes>;
    static Bytes allocate(size_t n);
    class Pool;

    struct Chunk
    {
        Bytes bytes;
        size_t capacity = 0;
        char *data() const { return bytes.get(); }
    };

    static constexpr int kRowsPerBlock = 4096;
    static constexpr quint32 kChunkBits = 21;          // 2 MiB chunks
    static constexpr quint32 kChunkSize = 1u << kChunkBits;
    static constexpr quint32 kFirstChunkSize = 16384;   // small lists stay small
    static constexpr size_t kMaxChunks = size_t(1) << (32 - kChunkBits);

    // A row's place: chunk number and offset in one word. A row never
    // straddles chunks; one longer than a chunk has one of its own, at 0.
    const char *rowBytes(int row) const
    {
        const quint32 loc = m_locations[size_t(row) / kRowsPerBlock][size_t(row) % kRowsPerBlock];
        return m_chunks[loc >> kChunkBits].data() + (loc & (kChunkSize - 1));
    }
    static const char *skip(const char *p, Kind k);
    // Where the value starts, or null when the row being filled has no value
    // there yet.
    const char *valueAt(int row, int col) const;
    // Values written in the row: the last row leaves its trailing nulls out until the next begins.
    int valuesIn(int row) const { return row == m_rowCount - 1 ? std::min(m_nextCol, int(m_columns.size())) : int(m_columns.size()); }
    // The row's bytes from the start to the end of its last value.
    size_t rowLength(const char *start, int count) const;

    // Writes one value of the row being filled: header then payload.
    void put(int col, const char *head, int headSize, const char *payload, size_t payloadSize)
    {
        const size_t n = size_t(headSize) + payloadSize;
        if (col == m_nextCol && m_rowCapacity - m_rowEnd >= n) {
            char *p = m_chunks[m_rowChunk].data() + m_rowEnd;
            std::memcpy(p, head, size_t(headSize));
            if (payloadSize)
                std::memcpy(p + headSize, payload, payloadSize);
            m_rowEnd += n;
            m_nextCol = col + 1;
            return;
        }
        putSlow(col, head, headSize, payload, payloadSize);
    }
    void swap(RowSet &other) noexcept;
    void putSlow(int col, const char *head, int headSize, const char *payload, size_t payloadSize);
    char *room(size_t n);
    void finishRow();
    void setLocation(int row, quint32 chunk, size_t offset);
    quint32 addChunk(size_t capacity);

    QVector<Column> m_columns;
    std::vector<Kind> m_kinds;
    std::vector<std::unique_ptr<quint32[]>> m_locations;   // blocks of kRowsPerBlock
    std::vector<Chunk> m_chunks;
    size_t m_chunkBytes = 0;       // capacity of all chunks
    quint32 m_fillChunk = 0;       // the chunk rows go into
    size_t m_fillUsed = 0;
    size_t m_fillCapacity = 0;
    size_t m_grownTo = 0;          // the last chunk added for rows to go on in
    // The row being filled: its chunk, where it starts and ends, and whether
    // the chunk is its own.
    quint32 m_rowChunk = 0;
    size_t m_rowStart = 0;
    size_t m_rowEnd = 0;
    size_t m_rowCapacity = 0;
    bool m_rowOwnChunk = false;
    int m_nextCol = 0;             // values written in the last row
    int m_rowCount = 0;
    int m_recordKeyColumn = -1;
    bool m_fullChunks = false;
};
