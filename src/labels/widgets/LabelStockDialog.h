#pragma once

#include "labels/LabelLayout.h"

#include <QDialog>

class AppContext;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class UserInterface;

// A lab's own label stock: its name, measures and code, stored in the
// settings file on OK. A shipped stock's name, another stock's name or
// measures that do not hold together are refused naming the field, the
// input kept.
class LabelStockDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode { New, Edit };
    // New: starts from the measures of from, under no name. Edit: changes
    // from, a lab's own stock, in its place (renamed if the name changes).
    LabelStockDialog(AppContext &app, UserInterface &ui, const LabelLayout &from, QWidget *parent = nullptr,
                     Mode mode = New);

    LabelLayout layout() const;
    QLineEdit *nameEdit() const { return m_name; }
    QDoubleSpinBox *measure(int index) const { return m_measures[index]; }   // page w, h, label w, h, left, top, pitch x, y
    QSpinBox *columnsBox() const { return m_columns; }
    QSpinBox *rowsBox() const { return m_rows; }
    QComboBox *symbolBox() const { return m_symbol; }

    void accept() override;

private:
    // The control a refusal's reason is about, and its caption.
    QWidget *fieldOf(const QString &reason, QString *caption) const;

    AppContext &m_app;
    UserInterface &m_ui;
    QString m_replacing;
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_measures[8] = {};
    QSpinBox *m_columns = nullptr;
    QSpinBox *m_rows = nullptr;
    QComboBox *m_symbol = nullptr;
};
