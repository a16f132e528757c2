#pragma once

#include "data/ListStatement.h"
#include "data/RowSet.h"

#include <QString>
#include <QVector>
#include <atomic>
#include <optional>
#include <vector>

// The database's text test UPPER(value) LIKE UPPER(pattern), done in memory on
// the stored bytes of UTF8 text: each character upper-cased on its own, as the
// database does (so "ß" stays), then "%" for any run of characters and "_"
// for one; no escape character.
class LikePattern
{
public:
    explicit LikePattern(const QString &pattern);
    // invalid, when given, is set for bytes that are not UTF-8.
    bool matches(const char *utf8, int size, bool *invalid = nullptr) const;
    // A pattern longer than the statement's parameter is refused by the database.
    bool usable() const { return m_usable; }

private:
    bool matchFrom(const char32_t *text, size_t n) const;

    std::vector<char32_t> m_pattern;
    // The common "%text%" with no other wildcard, upper-cased: a search for a substring.
    bool m_substring = false;
    std::vector<char32_t> m_inner;
    QByteArray m_innerAscii;   // the same when it is plain ASCII: bytes searched as they are
    bool m_usable = true;
};

// Which rows of a list held in memory a narrower list statement selects,
// told exactly as the database would tell it, or not at all.
class HeldFilter
{
public:
    // Empty when memory cannot tell: a condition only the database can test,
    // a column it lacks, text in another character set, a number of another kind.
    static std::optional<HeldFilter> make(const ListStatement &statement, const RowSet &rows);
    // Appends to hits the rows of candidates that the statement selects, in
    // their order. False when a value is one memory cannot be sure of (bytes
    // that are not UTF-8), or when stop became true.
    bool select(const RowSet &rows, const std::vector<int> &candidates, std::vector<int> &hits,
                const std::atomic<bool> &stop) const;

private:
    struct Equal
    {
        int column;
        qint64 value;
    };
    struct Searched
    {
        int column;
        bool number;
    };
    QVector<Equal> m_equals;
    QVector<Searched> m_searched;
    std::optional<LikePattern> m_pattern;
};
