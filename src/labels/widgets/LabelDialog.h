#pragma once

#include "labels/LabelLayout.h"

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <functional>

class AppContext;
class LabelStockDialog;
class UserInterface;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
struct ModuleDesc;

// The choices of a label print: the stock, the code, the first free label of
// a part-used sheet, the fields shown and, from a page, which records. Its
// buttons close it with the output chosen; the choices are remembered.
class LabelDialog : public QDialog
{
    Q_OBJECT

public:
    enum Output { Preview = 10, Print, Pdf };

    // selected / inView: the record counts offered; inView < 0 offers none
    // (a given list of records). With none selected only the whole is offered.
    // inViewKey: the text naming the whole ("%1" its count).
    LabelDialog(AppContext &app, UserInterface &ui, const ModuleDesc &module, int selected, int inView,
                QWidget *parent = nullptr, const QString &inViewKey = QStringLiteral("labels_in_view"));

    LabelLayout layout() const;
    Symbology symbology() const;
    // 0-based place of the first label on the first page.
    int start() const;
    QStringList fields() const;
    bool selectedOnly() const;

    QComboBox *layoutBox() const { return m_layout; }
    QComboBox *symbolBox() const { return m_symbol; }
    QComboBox *scopeBox() const { return m_scope; }
    QSpinBox *startBox() const { return m_start; }
    QListWidget *fieldList() const { return m_fields; }
    QPushButton *button(Output output) const;
    QPushButton *newStockButton() const { return m_newStock; }
    QPushButton *editStockButton() const { return m_editStock; }
    QPushButton *deleteStockButton() const { return m_deleteStock; }

    // A lab's own stock, a copy of the one chosen: stored and chosen on OK.
    void newStock();
    // The chosen stock when it is the lab's own: changed in its place, or
    // removed after asking. Shipped stocks are only copied.
    void editStock();
    void deleteStock();
    // How the stock dialog is run; tests fill it by script.
    using StockRunner = std::function<int(LabelStockDialog &)>;
    void setStockRunner(StockRunner runner) { m_stockRunner = std::move(runner); }

    // Stores the choices for the next print.
    void remember() const;

private:
    void layoutChosen();
    void finish(Output output);

    void fillLayouts();
    // Runs the stock dialog; on OK the stock it stored is chosen.
    void runStock(LabelStockDialog &dialog);

    AppContext &m_app;
    UserInterface &m_ui;
    const ModuleDesc &m_module;
    StockRunner m_stockRunner;
    QPushButton *m_newStock = nullptr;
    QPushButton *m_editStock = nullptr;
    QPushButton *m_deleteStock = nullptr;
    QVector<LabelLayout> m_layouts;
    QComboBox *m_layout = nullptr;
    QComboBox *m_symbol = nullptr;
    QComboBox *m_scope = nullptr;
    QSpinBox *m_start = nullptr;
    QListWidget *m_fields = nullptr;
    QPushButton *m_buttons[3] = {};
};
