/*
 * Decides in memory which held rows a list statement selects, matching the database's
 * case-insensitive LIKE and its integer equality. LikePattern upper-cases the pattern once when it
 * is built. A "%text%" pattern keeps its inner run for a plain substring search, with a byte copy
 * for values that are pure ASCII; any other pattern goes through a wildcard matcher over
 * upper-cased code points. HeldFilter::make gives up unless every tested column exists and has a
 * type memory can judge. select then keeps a candidate only if it passes every equality and, when
 * there is a pattern, at least one searched column.
 */
#include "data/HeldSearch.h"

#include <QChar>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// Strict UTF-8 to upper-cased code points; false on bytes that are not UTF-8.
bool upperCodePoints(const char *s, int size, std::vector<char32_t> &out)
{
    // The caller's buffer is reused between values, so it is cleared first to drop code points
    // left from the previous one.
    out.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const unsigned char *end = p + size;
    while (p < end) {
        char32_t c = *p++;
        // The lead byte gives the length: 110xxxxx takes one continuation byte, 1110xxxx two and
        // 11110xxx three. A stray continuation byte, or a lead byte of 0xF8 or more, falls through
        // to false. least is the smallest code point that length may carry, so overlong forms are
        // refused below.
        if (c >= 0x80) {
            int more;
            char32_t least;
            if ((c & 0xE0) == 0xC0) {
                more = 1, least = 0x80, c &= 0x1F;
            } else if ((c & 0xF0) == 0xE0) {
                more = 2, least = 0x800, c &= 0x0F;
            } else if ((c & 0xF8) == 0xF0) {
                more = 3, least = 0x10000, c &= 0x07;
            } else {
                return false;
            }
            // A sequence cut short by the end of the value is refused rather than read past the
            // buffer.
            if (end - p < more)
                return false;
            for (int i = 0; i < more; ++i) {
                if ((p[i] & 0xC0) != 0x80)
                    return false;
                // Each continuation byte adds six bits. For C3 A9, c starts at 0x03, then (0x03 <<
                // 6) | 0x29 = 0xE9.
                c = (c << 6) | (p[i] & 0x3F);
            }
            p += more;
            if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                return false;
        }
        out.push_back(QChar::toUpper(c));
    }
    return true;
}

bool isAscii(const char *s, int size)
{
    return std::all_of(s, s + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

LikePattern::LikePattern(const QString &pattern)
{
    const QByteArray utf8 = pattern.toUtf8();
    // The length is checked in UTF-16 units before decoding. A pattern that fails either check
    // stays unusable, and make then returns nothing.
    if (pattern.size() > ListStatement::kPatternChars || !upperCodePoints(utf8.constData(), int(utf8.size()), m_pattern)) {
        m_usable = false;
        return;
    }
    const size_t n = m_pattern.size();
    // "%ab%" takes this path with inner "AB"; "%a_c%" does not, because of its "_". "%%" leaves an
    // empty inner run, which std::search finds in any value.
    if (n >= 2 && m_pattern.front() == U'%' && m_pattern.back() == U'%'
        && std::none_of(m_pattern.begin() + 1, m_pattern.end() - 1, [](char32_t c) { return c == U'%' || c == U'_'; })) {
        m_substring = true;
        m_inner.assign(m_pattern.begin() + 1, m_pattern.end() - 1);
        // m_innerAscii stays empty when the inner run has a non-ASCII code point, and matches
        // relies on that size difference.
        if (std::all_of(m_inner.begin(), m_inner.end(), [](char32_t c) { return c < 0x80; }))
            for (char32_t c : m_inner)
                m_innerAscii.append(char(c));
    }
}

// Backtracks only to the latest "%": star is where it stands and mark is the text position it
// began at, and each mismatch lets it take one more character. "A%C" against "ABXC": A matches, %
// takes nothing, then C fails on B and on X before matching the final C.
bool LikePattern::matchFrom(const char32_t *text, size_t n) const
{
    const char32_t *pat = m_pattern.data();
    const size_t m = m_pattern.size();
    size_t p = 0, t = 0, star = size_t(-1), mark = 0;
    while (t < n) {
        if (p < m && pat[p] == U'%') {
            star = p++;
            mark = t;
        } else if (p < m && (pat[p] == U'_' || pat[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != size_t(-1)) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Trailing "%" signs match the empty rest of the text.
    while (p < m && pat[p] == U'%')
        ++p;
    return p == m;
}

bool LikePattern::matches(const char *utf8, int size, bool *invalid) const
{
    // thread_local gives each thread its own buffers, reused from call to call.
    thread_local std::vector<char32_t> text;
    thread_local std::string ascii;
    if (m_substring && isAscii(utf8, size)) {
        // A plain ASCII value upper-cases to ASCII: a pattern that is not cannot be in it.
        if (m_innerAscii.size() != qsizetype(m_inner.size()))
            return false;
        // Only a-z need folding, as upper-casing ASCII changes nothing else.
        ascii.assign(utf8, size_t(size));
        for (char &c : ascii)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return std::string_view(ascii).find(std::string_view(m_innerAscii.constData(), size_t(m_innerAscii.size())))
            != std::string_view::npos;
    }
    // The ASCII path above never sets invalid, since ASCII is always valid UTF-8.
    if (!upperCodePoints(utf8, size, text)) {
        if (invalid)
            *invalid = true;   // not what the database stores as UTF8
        return false;
    }
    if (m_substring)
        return std::search(text.begin(), text.end(), m_inner.begin(), m_inner.end()) != text.end();
    return matchFrom(text.data(), text.size());
}

std::optional<HeldFilter> HeldFilter::make(const ListStatement &statement, const RowSet &rows)
{
    // A free condition, or IDs joined to the search with "or", can only be tested by the database.
    if (!statement.condition.isEmpty() || !statement.orIds.isEmpty())
        return std::nullopt;
    HeldFilter filter;
    const auto wholeNumber = [](const RowSet::Column &c) {
        return (c.type == RowSet::Type::Integer || c.type == RowSet::Type::BigInt) && c.scale == 0;
    };
    for (const ListStatement::Equals &e : statement.equals) {
        const int col = rows.columnIndex(e.column);
        bool ok = false;
        // The value must parse whole as a 64-bit integer; "12a" fails and the filter is refused.
        const qint64 value = e.value.toLongLong(&ok);
        if (col < 0 || !ok || !wholeNumber(rows.columns()[col]))
            return std::nullopt;
        filter.m_equals.append({col, value});
    }
    if (!statement.searched.isEmpty()) {
        LikePattern pattern(statement.pattern);
        if (!pattern.usable())
            return std::nullopt;
        for (const ListStatement::Searched &s : statement.searched) {
            const int col = rows.columnIndex(s.column);
            if (col < 0)
                return std::nullopt;
            const RowSet::Column &c = rows.columns()[col];
            // Only UTF8 text with collation 0 is accepted, the one case LikePattern reproduces.
            const bool text = c.type == RowSet::Type::Text && c.charset == TextCodec::Charset::Utf8 && c.collation == 0;
            // Number columns are matched as their decimal text, just as the statement casts them.
            if (s.number ? !wholeNumber(c) : !text)
                return std::nullopt;
            filter.m_searched.append({col, s.number});
        }
        filter.m_pattern = std::move(pattern);
    }
    return filter;
}

bool HeldFilter::select(const RowSet &rows, const std::vector<int> &candidates, std::vector<int> &hits,
                        const std::atomic<bool> &stop) const
{
    char number[24];
    std::vector<const char *> values;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // stop is read at candidates 0, 16384, 32768 and so on.
        if ((i & 0x3fff) == 0 && stop.load(std::memory_order_relaxed))
            return false;
        const int r = candidates[i];
        rows.valueStarts(r, values);
        bool selected = true;
        for (const Equal &e : m_equals) {
            const char *v = values[size_t(e.column)];
            if (RowSet::nullAt(v) || rows.intAt(e.column, v) != e.value) {
                selected = false;
                break;
            }
        }
        // Every equality must hold, and then any one searched column is enough.
        if (selected && m_pattern) {
            selected = false;
            for (const Searched &s : m_searched) {
                const char *v = values[size_t(s.column)];
                if (RowSet::nullAt(v))
                    continue;   // NULL is not LIKE anything
                if (s.number) {
                    // 24 bytes hold any 64-bit value, "-9223372036854775808" being 20 characters
                    // plus the terminator.
                    const int n = std::snprintf(number, sizeof number, "%lld", static_cast<long long>(rows.intAt(s.column, v)));
                    selected = m_pattern->matches(number, n);
                } else {
                    const auto t = rows.textAt(s.column, v);
                    bool invalid = false;
                    selected = m_pattern->matches(t.first, t.second, &invalid);
                    // Returning here leaves whatever rows were already appended to hits.
                    if (invalid)
                        return false;
                }
                if (selected)
                    break;
            }
        }
        if (selected)
            hits.push_back(r);
    }
    return true;
}
