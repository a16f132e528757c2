#pragma once

#include "storage/BoxMapModel.h"
#include "storage/StorageService.h"
#include "storage/StorageTreeModel.h"
#include "data/Module.h"

#include <QSet>
#include <QWidget>
#include <memory>

class AppContext;
class StorageReader;
class QLabel;
class QPushButton;
class QTableView;
class QTreeView;
class UserInterface;

// The freezer boxes: the storage tree with used and free cells per place on
// the left, the chosen box as a grid on the right. Writers add places, drag
// tubes between cells and boxes and clear them; readers look. The box is
// shown at once; the tree's places and then their counts are read behind it.
class BoxMapWindow : public QWidget
{
    Q_OBJECT
public:
    BoxMapWindow(AppContext &app, StorageService &storage, UserInterface &ui, QWidget *parent = nullptr);
    ~BoxMapWindow() override;

    // Shows the box holding the record's first tube with all its tubes there
    // marked; false when the record has no place.
    bool showRecord(Module module, int recordId);
    // Shows a box with these cells marked.
    void markCells(int box, const QVector<Cell> &cells);
    // Reads the box in view anew; the tree's places and their used and free
    // cells follow from a reading behind the window, as placesArrived() and
    // countsArrived() say.
    void refresh();
    // Whether the places and the counts of the last refresh are in the tree.
    bool placesShown() const { return m_placesShown; }
    bool countsShown() const { return m_countsShown; }

    int currentNode() const;
    QTreeView *tree() const { return m_tree; }
    StorageTreeModel &treeModel() { return m_treeModel; }
    QTableView *grid() const { return m_grid; }
    BoxMapModel &model() { return m_model; }
    // The cells selected in the grid, along the rows.
    QVector<Cell> selectedCells() const;
    // What "Print box map..." prints, a page per box: the boxes selected in
    // the tree and every box below a selected rack or freezer, in the tree's
    // order; with nothing selected, the place in view and the boxes below it.
    QVector<int> boxesToPrint() const;

    // Commands of the buttons, callable from tests.
    void addPlace();
    void changePlace();
    void findFreeCells();
    void clearSelected();
    // The boxes of boxesToPrint() as one document in the report preview.
    void printBox();

signals:
    void openRecord(Module module, int recordId);
    void placesArrived();
    void countsArrived();
    // "Print labels...": the labels of the box's tubes are printed above this window.
    void printLabels();

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void startReading();
    QSet<int> chosenPlaces() const;
    bool anyBoxToPrint() const;
    void takeReading();
    // The tree follows the service's places, keeping what was expanded.
    void placesChanged();
    void fitCountColumns();
    // Makes the place current in the tree, its parents expanded, without showing it anew.
    void selectNode(int node);
    void showNode(int node);
    void showTitle(int node);
    void applyTexts();
    void guarded(const std::function<void()> &command);
    // Asks for a place's name and size; false when cancelled.
    bool askPlace(QString *name, BoxSize *size, const QString &presetName, const BoxSize &preset);

    AppContext &m_app;
    StorageService &m_storage;
    UserInterface &m_ui;
    BoxMapModel m_model;
    StorageTreeModel m_treeModel;
    QTreeView *m_tree = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_free = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_labels = nullptr;
    QPushButton *m_close = nullptr;
    // Reading every place and counting every tube take long on a large
    // collection: they run on an attachment of their own while the box shows.
    std::unique_ptr<StorageReader> m_reader;
    bool m_placesShown = false;   // of the last reading
    bool m_countsShown = false;   // of the last reading
    bool m_readingPosted = false;
    bool m_selecting = false;     // the tree's current place set by the window, not the user
};
