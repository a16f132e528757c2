#pragma once

#include "storage/CellNames.h"

#include <QDialog>
#include <functional>

class AppContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// A place's name and, for a box, its rows, columns and cell names.
class PlaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PlaceDialog(AppContext &app, QWidget *parent = nullptr);

    void setValues(const QString &name, const BoxSize &size);
    QString name() const;
    BoxSize size() const;

    // Runs the dialog in place of exec() when set (tests).
    static std::function<int(PlaceDialog &)> runner;

    QLineEdit *nameEdit = nullptr;
    QCheckBox *isBox = nullptr;
    QSpinBox *rows = nullptr;
    QSpinBox *cols = nullptr;
    QComboBox *naming = nullptr;
};
