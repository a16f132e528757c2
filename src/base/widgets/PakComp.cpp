/*
 * Keeps a combo box's texts and its integer keys in step. TIntegerList is a realloc-grown int32
 * array with range checks. TCodedItems inserts or removes one text and its key at the same index,
 * and TCodedComboBox owns both and reads the selected row's key back. TCodedItems asks its parent
 * combo whether to insert at the sorted place, and setSorted reorders the rows already there. Add,
 * Delete and setSorted block the combo's signals while they reshuffle rows, so OnKeyChanged and
 * OnChange come only from SetKeyValue and from user picks.
 */
#include "base/widgets/PakComp.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// ---------------------------------------------------------------------------
// TIntegerList

TIntegerList::~TIntegerList()
{
    // Releases the block with free, matching the realloc that allocated it.
    Clear();
}

// Every range check calls this before touching anything. Because it is virtual, an override may
// return instead of throwing; the caller then returns with the list unchanged.
void TIntegerList::Error() const
{
    throw EListError();
}

// The step depends on the capacity: up to 4 adds 4, 5 to 8 adds 8, and above 8 adds 16. For
// example, 8 becomes 16 and 32 becomes 48.
void TIntegerList::Grow()
{
    int delta = 4;
    if (m_capacity > 8)
        delta = 16;
    else if (m_capacity > 4)
        delta = 8;
    SetCapacity(m_capacity + delta);
}

int TIntegerList::Add(int32_t item)
{
    const int index = m_count;
    if (m_count == m_capacity) {
        Grow();
        if (m_count == m_capacity)   // a grower that made no room
            return -1;
    }
    m_list[index] = item;
    ++m_count;
    return index;
}

void TIntegerList::Insert(int index, int32_t item)
{
    if (index < 0 || index > m_count) {
        Error();
        return;
    }
    if (m_count == m_capacity) {
        Grow();
        // As in Add, when the grower makes no room the item is dropped without notice.
        if (m_count == m_capacity)
            return;
    }
    if (index < m_count)
        std::memmove(m_list + index + 1, m_list + index, size_t(m_count - index) * sizeof(int32_t));
    m_list[index] = item;
    ++m_count;
}

void TIntegerList::Delete(int index)
{
    if (index < 0 || index >= m_count) {
        Error();
        return;
    }
    // The count drops first, so m_count - index is the number of items after the removed one;
    // deleting the last item moves nothing.
    --m_count;
    if (index < m_count)
        std::memmove(m_list + index, m_list + index + 1, size_t(m_count - index) * sizeof(int32_t));
}

void TIntegerList::Clear()
{
    // free(nullptr) does nothing, so clearing an empty list only resets the counters.
    std::free(m_list);
    m_list = nullptr;
    m_count = 0;
    m_capacity = 0;
}

int TIntegerList::IndexOf(int32_t item) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_list[i] == item)
            return i;
    return -1;
}

int32_t TIntegerList::Last() const
{
    // On an empty list this asks Get for index -1, which raises EListError.
    return Get(m_count - 1);
}

int32_t TIntegerList::Get(int index) const
{
    if (index < 0 || index >= m_count) {
        Error();
        return 0;
    }
    return m_list[index];
}

void TIntegerList::Put(int index, int32_t item)
{
    if (index < 0 || index >= m_count) {
        Error();
        return;
    }
    m_list[index] = item;
}

void TIntegerList::SetCount(int value)
{
    if (value < 0 || value > MaxListSize) {
        Error();
        return;
    }
    if (value > m_capacity) {
        // Grows to exactly value slots, not by Grow's steps.
        SetCapacity(value);
        if (value > m_capacity)
            return;
    }
    if (value > m_count)
        std::memset(m_list + m_count, 0, size_t(value - m_count) * sizeof(int32_t));
    m_count = value;
}

void TIntegerList::SetCapacity(int value)
{
    if (value < m_count || value > MaxListSize) {
        Error();
        return;
    }
    if (value == m_capacity)
        return;
    // A value of 0 is reachable only when the list is empty, and it frees the block instead of
    // reallocating to zero bytes.
    if (value == 0) {
        std::free(m_list);
        m_list = nullptr;
    } else {
        // realloc keeps the contents up to the smaller size. On failure the old block stays, and
        // bad_alloc leaves the pointer and capacity as they were.
        auto *grown = static_cast<int32_t *>(std::realloc(m_list, size_t(value) * sizeof(int32_t)));
        if (!grown)
            throw std::bad_alloc();
        m_list = grown;
    }
    m_capacity = value;
}

// ---------------------------------------------------------------------------
// TCodedItems

TCodedItems::TCodedItems(QObject *owner)
    : QObject(owner)
{
}

bool TCodedItems::ownerSorted() const
{
    // The parent is asked on every call, so a TCodedItems inserts in order only while it is owned
    // by a TCodedComboBox with Sorted on.
    const auto *combo = qobject_cast<const TCodedComboBox *>(parent());
    return combo && combo->Sorted();
}

int TCodedItems::sortedPosition(const QString &text) const
{
    // After any equal texts, so equal names keep the order they came in.
    const int count = m_items->count();
    // Linear scan for the first text that sorts after the new one. With Apple and Pear present,
    // Banana gets index 1 and a second Pear gets 2.
    for (int i = 0; i < count; ++i)
        if (QString::localeAwareCompare(m_items->itemText(i), text) > 0)
            return i;
    return count;
}

void TCodedItems::Add(int idKey, const QString &sText)
{
    if (!m_keys || !m_items)
        return;
    // Qt selects the first item put into an empty combo box; an entry added
    // must not change which entry is selected. The selection stays on its
    // entry when items before it are inserted.
    const QSignalBlocker blocker(m_items);
    const bool noneSelected = m_items->currentIndex() < 0;
    if (ownerSorted()) {
        const int index = sortedPosition(sText);
        // The key and the text go in at the same index while signals are blocked, so no slot runs
        // while one list is longer than the other.
        m_keys->Insert(index, idKey);
        m_items->insertItem(index, sText);
    } else {
        m_keys->Add(idKey);
        m_items->addItem(sText);
    }
    if (noneSelected)
        m_items->setCurrentIndex(-1);
}

void TCodedItems::Clear()
{
    // The qualified call reaches the base class's clear, never TCodedComboBox::clear, which calls
    // back into here.
    if (m_items)
        m_items->QComboBox::clear();
    if (m_keys)
        m_keys->Clear();
}

void TCodedItems::Delete(int idKey)
{
    if (!m_keys || !m_items)
        return;
    // The key's position is the row to remove; with duplicate keys only the first such row goes.
    const int index = m_keys->IndexOf(idKey);
    if (index < 0)
        return;
    // Qt would move the selection to a neighbour; a removed selected entry
    // leaves nothing selected instead.
    const QSignalBlocker blocker(m_items);
    const int selected = m_items->currentIndex();
    m_keys->Delete(index);
    m_items->removeItem(index);
    // A selection after the removed row is moved down by Qt and still marks its entry (row 3
    // becomes row 2 when row 1 goes), so it is left as it is.
    if (selected == index || selected < 0)
        m_items->setCurrentIndex(-1);
}

// ---------------------------------------------------------------------------
// TCodedComboBox

TCodedComboBox::TCodedComboBox(QWidget *parent)
    : QComboBox(parent), m_codedItems(new TCodedItems(this))
{
    // TCodedItems is a Qt child of this combo and is deleted with it; it works on this combo's key
    // list and rows through these two pointers.
    m_codedItems->setKeys(&m_keys);
    m_codedItems->setItems(this);
    setEditable(false);
    // activated is the user's pick only: programmatic selection never emits it.
    connect(this, &QComboBox::activated, this, &TCodedComboBox::itemPicked);
}

TCodedComboBox::~TCodedComboBox() = default;

int TCodedComboBox::KeyValue() const
{
    const int index = currentIndex();
    // The key count bound also covers a row that has no key.
    if (index < 0 || index >= m_keys.Count())
        return -1;
    return m_keys.Get(index);
}

void TCodedComboBox::SetKeyValue(int value)
{
    // IndexOf returns -1 for an absent key, which clears the selection. OnKeyChanged is emitted
    // even when the selection does not move.
    setCurrentIndex(m_keys.IndexOf(value));
    emit OnKeyChanged();
}

void TCodedComboBox::First()
{
    SetKeyValue(m_keys.Get(0));
}

void TCodedComboBox::setSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    m_sorted = sorted;
    // Switching sorting off keeps the present order, and fewer than two rows are already in order.
    if (!sorted || count() < 2)
        return;

    struct Entry
    {
        QString text;
        int32_t key;
        bool selected;
    };
    std::vector<Entry> entries;
    const int selected = currentIndex();
    for (int i = 0; i < count(); ++i)
        entries.push_back({itemText(i), m_keys.Get(i), i == selected});
    // stable_sort keeps rows with equal texts in their old order, matching what sortedPosition
    // does for later additions.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return QString::localeAwareCompare(a.text, b.text) < 0;
    });

    // The same entries in a new order: nothing the user or KeyValue would
    // call a change.
    const QSignalBlocker blocker(this);
    QComboBox::clear();
    m_keys.Clear();
    // The selection follows its entry, not its index: if the selected third row sorts to the
    // front, newSelected becomes 0.
    int newSelected = -1;
    for (const Entry &e : entries) {
        if (e.selected)
            newSelected = m_keys.Count();
        m_keys.Add(e.key);
        addItem(e.text);
    }
    setCurrentIndex(newSelected);
}

void TCodedComboBox::clear()
{
    m_codedItems->Clear();
}

void TCodedComboBox::itemPicked()
{
    // activated arrives after Qt has set currentIndex, so slots of both signals read the new
    // KeyValue.
    emit OnKeyChanged();
    emit OnChange();
}
