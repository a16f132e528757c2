#pragma once

#include "labels/LabelLayout.h"

#include <QDialog>

class AppContext;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class UserInterface;

// A lab's own label stock: its name and measures, stored in the settings
// file on OK. A shipped stock's name or measures that do not hold together
// are refused with the reason, the input kept.
class LabelStockDialog : public QDialog
{
    Q_OBJECT

public:
    // Starts from the measures of from, under no name.
    LabelStockDialog(AppContext &app, UserInterface &ui, const LabelLayout &from, QWidget *parent = nullptr);

    LabelLayout layout() const;
    QLineEdit *nameEdit() const { return m_name; }
    QDoubleSpinBox *measure(int index) const { return m_measures[index]; }   // page w, h, label w, h, left, top, pitch x, y
    QSpinBox *columnsBox() const { return m_columns; }
    QSpinBox *rowsBox() const { return m_rows; }

    void accept() override;

private:
    AppContext &m_app;
    UserInterface &m_ui;
    Symbology m_symbology;
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_measures[8] = {};
    QSpinBox *m_columns = nullptr;
    QSpinBox *m_rows = nullptr;
};
