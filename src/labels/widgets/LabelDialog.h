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
    // (a given list of records).
    LabelDialog(AppContext &app, UserInterface &ui, const ModuleDesc &module, int selected, int inView,
                QWidget *parent = nullptr);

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

    // A lab's own stock, from the one chosen: stored and chosen on OK.
    void newStock();
    // How the stock dialog is run; tests fill it by script.
    using StockRunner = std::function<int(LabelStockDialog &)>;
    void setStockRunner(StockRunner runner) { m_stockRunner = std::move(runner); }

    // Stores the choices for the next print.
    void remember() const;

private:
    void layoutChosen();
    void finish(Output output);

    void fillLayouts();

    AppContext &m_app;
    UserInterface &m_ui;
    const ModuleDesc &m_module;
    StockRunner m_stockRunner;
    QPushButton *m_newStock = nullptr;
    QVector<LabelLayout> m_layouts;
    QComboBox *m_layout = nullptr;
    QComboBox *m_symbol = nullptr;
    QComboBox *m_scope = nullptr;
    QSpinBox *m_start = nullptr;
    QListWidget *m_fields = nullptr;
    QPushButton *m_buttons[3] = {};
};
