#pragma once

#include "base/CryoError.h"

#include <QComboBox>
#include <QObject>
#include <QString>

#include <cstdint>

// Raised for every index outside a list's permitted range.
class EListError : public CryoError
{
public:
    EListError() : CryoError(QStringLiteral("Invalid index")) {}
};

// A growable list of 32-bit integers: the keys behind a coded combo box.
// Every call with an index out of range raises EListError and leaves the
// list as it was.
class TIntegerList
{
public:
    static constexpr int MaxListSize = 134217727;

    TIntegerList() = default;
    virtual ~TIntegerList();
    TIntegerList(const TIntegerList &) = delete;
    TIntegerList &operator=(const TIntegerList &) = delete;

    // Appends and returns the new item's index.
    int Add(int32_t item);
    // index 0..Count(); later items move up by one.
    void Insert(int index, int32_t item);
    // index 0..Count()-1; later items move down by one, the capacity stays.
    void Delete(int index);
    // Empties the list and releases its storage.
    void Clear();
    // First index holding item, or -1.
    int IndexOf(int32_t item) const;
    int32_t Last() const;
    int32_t Get(int index) const;
    void Put(int index, int32_t item);

    int Count() const { return m_count; }
    // New items between the old and the new count read 0.
    void SetCount(int value);
    int Capacity() const { return m_capacity; }
    // Reallocates to exactly value slots; value may not drop below Count().
    void SetCapacity(int value);
    const int32_t *List() const { return m_list; }

protected:
    // Raises EListError.
    virtual void Error() const;
    // Makes room for one more item: 0, 4, 8, 16, 32, 48 ...
    virtual void Grow();

private:
    int32_t *m_list = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};

// Adds and removes texts and keys of a control together, so that text i and
// key i always describe the same entry. Its owner is the control it serves,
// which points it at its own key list and items.
class TCodedItems : public QObject
{
    Q_OBJECT

public:
    explicit TCodedItems(QObject *owner);

    void setKeys(TIntegerList *keys) { m_keys = keys; }
    void setItems(QComboBox *items) { m_items = items; }

    // The key goes to the index the text lands at: its sorted place when the
    // owner keeps its items sorted, otherwise the end.
    void Add(int idKey, const QString &sText);
    void Clear();
    // Removes the first entry with that key; an absent key changes nothing.
    void Delete(int idKey);

private:
    bool ownerSorted() const;
    int sortedPosition(const QString &text) const;

    TIntegerList *m_keys = nullptr;
    QComboBox *m_items = nullptr;
};

// A drop-down list whose items each carry an integer key: it shows a row's
// text and hands back the row's ID. Fill it only through CodedItems(), set and
// read the selection through KeyValue.
class TCodedComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int keyValue READ KeyValue WRITE SetKeyValue NOTIFY OnKeyChanged)
    Q_PROPERTY(bool sorted READ Sorted WRITE setSorted)

public:
    explicit TCodedComboBox(QWidget *parent = nullptr);
    ~TCodedComboBox() override;

    // The key of the selected entry, -1 when nothing is selected.
    int KeyValue() const;
    // Selects the first entry with that key, or nothing when there is none;
    // raises OnKeyChanged but never OnChange.
    void SetKeyValue(int value);
    // Selects the first entry (EListError when empty).
    void First();

    TCodedItems *CodedItems() const { return m_codedItems; }
    TIntegerList *Keys() { return &m_keys; }
    const TIntegerList *Keys() const { return &m_keys; }

    // Qt's combo box cannot sort; entries added while sorted go to their place
    // by locale-aware comparison, and switching it on sorts what is there.
    bool Sorted() const { return m_sorted; }
    void setSorted(bool sorted);

    // Empties texts and keys together (hides QComboBox::clear, which would
    // leave the keys behind).
    void clear();

signals:
    // Every set of KeyValue and every pick by the user.
    void OnKeyChanged();
    // Only the user's own picks, after KeyValue already reads the new key.
    void OnChange();

private:
    void itemPicked();

    TIntegerList m_keys;
    TCodedItems *m_codedItems;
    bool m_sorted = false;
};
