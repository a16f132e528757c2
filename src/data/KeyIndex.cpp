#include "data/KeyIndex.h"

#include <algorithm>

namespace {

// An array may be at most this many times as long as the keys it holds (plus
// a little for small lists); a hash turns back into an array once its keys
// fill at least half of their range.
constexpr quint64 kSparseFactor = 4;
constexpr quint64 kSmallSpan = 4096;
constexpr quint64 kDenseFactor = 2;
constexpr int kDenseMinKeys = 1024;

// The number of keys from low to high, both included; 0 when that overflows.
quint64 spanOf(qint64 low, qint64 high)
{
    const quint64 width = quint64(high) - quint64(low);
    return width == ~quint64(0) ? 0 : width + 1;
}

bool tooThin(quint64 span, int keys)
{
    return span == 0 || span > kSparseFactor * quint64(keys) + kSmallSpan;
}

} // namespace

int KeyIndex::value(qint64 key) const
{
    if (m_sparse)
        return m_hash.value(key, -1);
    const quint64 slot = quint64(key) - quint64(m_base);
    return slot < m_rows.size() ? m_rows[size_t(slot)] : -1;
}

qint64 KeyIndex::slotFor(qint64 key)
{
    if (m_sparse)
        return -1;
    if (m_rows.empty()) {
        m_base = key;
        m_rows.assign(1, -1);
        return 0;
    }
    const quint64 slot = quint64(key) - quint64(m_base);
    if (slot < m_rows.size())
        return qint64(slot);
    const qint64 top = qint64(quint64(m_base) + m_rows.size() - 1);
    const qint64 low = std::min(m_base, key);
    const qint64 high = std::max(top, key);
    const quint64 span = spanOf(low, high);
    if (tooThin(span, m_count + 1)) {
        goSparse();
        return -1;
    }
    // Room to spare on the side the key came from, so keys arriving one by
    // one in either order cost amortized constant time.
    quint64 size = std::max<quint64>(span, quint64(m_rows.size()) * 2);
    size = std::min(size, kSparseFactor * quint64(m_count + 1) + kSmallSpan);
    size = std::max(size, span);
    qint64 base = key < m_base ? qint64(quint64(high) - (size - 1)) : m_base;
    if (key < m_base && base > low)   // wrapped below the least key there is
        base = low;
    std::vector<int> rows(size_t(size), -1);
    std::copy(m_rows.begin(), m_rows.end(), rows.begin() + ptrdiff_t(quint64(m_base) - quint64(base)));
    m_rows.swap(rows);
    m_base = base;
    return qint64(quint64(key) - quint64(m_base));
}

void KeyIndex::goSparse()
{
    m_hash.reserve(m_count + 1);
    bool first = true;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] < 0)
            continue;
        const qint64 key = qint64(quint64(m_base) + i);
        m_hash.insert(key, m_rows[i]);
        m_low = first ? key : std::min(m_low, key);
        m_high = first ? key : std::max(m_high, key);
        first = false;
    }
    std::vector<int>().swap(m_rows);
    m_sparse = true;
}

void KeyIndex::goDense()
{
    m_base = m_low;
    m_rows.assign(size_t(spanOf(m_low, m_high)), -1);
    for (auto it = m_hash.cbegin(); it != m_hash.cend(); ++it)
        m_rows[size_t(quint64(it.key()) - quint64(m_base))] = it.value();
    QHash<qint64, int>().swap(m_hash);
    m_sparse = false;
}

void KeyIndex::insert(qint64 key, int row)
{
    const qint64 slot = slotFor(key);
    if (slot >= 0) {
        int &held = m_rows[size_t(slot)];
        if (held < 0)
            ++m_count;
        held = row;
        return;
    }
    const bool fresh = !m_hash.contains(key);
    m_hash.insert(key, row);
    if (!fresh)
        return;
    m_low = m_count == 0 ? key : std::min(m_low, key);
    m_high = m_count == 0 ? key : std::max(m_high, key);
    ++m_count;
    // Keys that arrive in no order (a list sorted by name) look thin at first.
    const quint64 span = spanOf(m_low, m_high);
    if (m_count >= kDenseMinKeys && span != 0 && span <= kDenseFactor * quint64(m_count))
        goDense();
}

void KeyIndex::insertIfAbsent(qint64 key, int row)
{
    if (value(key) < 0)
        insert(key, row);
}

void KeyIndex::remove(qint64 key)
{
    if (m_sparse) {
        m_count -= int(m_hash.remove(key));
        return;
    }
    const quint64 slot = quint64(key) - quint64(m_base);
    if (slot < m_rows.size() && m_rows[size_t(slot)] >= 0) {
        m_rows[size_t(slot)] = -1;
        --m_count;
    }
}

size_t KeyIndex::memoryUsed() const
{
    return m_rows.capacity() * sizeof(int) + size_t(m_hash.capacity()) * (sizeof(qint64) + sizeof(int) + 1);
}
