#pragma once

#include "storage/BoxMapModel.h"
#include "storage/StorageService.h"
#include "data/Module.h"

#include <QWidget>

class AppContext;
class QLabel;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class UserInterface;

// The freezer boxes: the storage tree with used and free cells per place on
// the left, the chosen box as a grid on the right. Writers add places, drag
// tubes between cells and boxes and clear them; readers look.
class BoxMapWindow : public QWidget
{
    Q_OBJECT
public:
    BoxMapWindow(AppContext &app, StorageService &storage, UserInterface &ui, QWidget *parent = nullptr);

    // Shows the box holding the record's first tube with all its tubes there
    // marked; false when the record has no place.
    bool showRecord(Module module, int recordId);
    // Shows a box with these cells marked.
    void markCells(int box, const QVector<Cell> &cells);
    // Reads the tree and the box in view anew.
    void refresh();

    int currentNode() const;
    QTreeWidget *tree() const { return m_tree; }
    QTableView *grid() const { return m_grid; }
    BoxMapModel &model() { return m_model; }
    // The cells selected in the grid, along the rows.
    QVector<Cell> selectedCells() const;

    // Commands of the buttons, callable from tests.
    void addPlace();
    void changePlace();
    void findFreeCells();
    void clearSelected();
    void printBox();

signals:
    void openRecord(Module module, int recordId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fillTree();
    QTreeWidgetItem *itemFor(int node) const;
    void showNode(int node);
    void applyTexts();
    void guarded(const std::function<void()> &command);
    // Asks for a place's name and size; false when cancelled.
    bool askPlace(QString *name, BoxSize *size, const QString &presetName, const BoxSize &preset);

    AppContext &m_app;
    StorageService &m_storage;
    UserInterface &m_ui;
    BoxMapModel m_model;
    QTreeWidget *m_tree = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_free = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_close = nullptr;
};
