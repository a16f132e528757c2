#pragma once

#include "storage/StorageService.h"
#include "data/Module.h"

#include <QAbstractTableModel>
#include <QSet>
#include <optional>

// One box as a grid of its cells: a tube's cell shows the record's name
// (shortened) in its module's colour, a free cell is plain. Tubes are dragged
// between cells as "row col" pairs of the box they come from.
class BoxMapModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { ModuleRole = Qt::UserRole + 1, RecordIdRole, MarkedRole, FullNameRole };
    static constexpr int kShortName = 12;
    static const char *const kMimeType;

    explicit BoxMapModel(StorageService &storage, QObject *parent = nullptr);

    // Reads the box anew; 0 or a place that is no box shows nothing.
    void setBox(int box);
    int box() const { return m_box; }
    void refresh() { setBox(m_box); }
    // Cells shown marked ("where is it?").
    void setMarked(const QVector<Cell> &cells);
    QVector<Cell> marked() const;
    const Placement *tubeAt(Cell cell) const;
    // The module colours by module number.
    static QColor moduleColour(Module module);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    // The tubes of a drag: the box they come from and their cells.
    static bool readDrag(const QMimeData *data, int *fromBox, QVector<Cell> *cells);
    // Moves the dragged tubes into box, the first onto target and the rest
    // into the free cells after it (without a target: the box's first free
    // cells); stops at the first refusal and reports it by moveRefused.
    // Returns how many moved.
    int moveTubes(int fromBox, const QVector<Cell> &cells, int toBox, std::optional<Cell> target);

signals:
    void moveRefused(const QString &message);
    void tubesMoved();

private:
    StorageService &m_storage;
    int m_box = 0;
    BoxSize m_size;
    QHash<int, Placement> m_tubes;   // by row * columns + column
    QSet<int> m_marked;
};
