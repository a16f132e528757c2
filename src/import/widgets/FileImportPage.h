#pragma once

#include "data/ModuleCatalog.h"
#include "import/Importer.h"
#include "import/TableFile.h"

#include <QVector>
#include <QWidget>

class AppContext;
class ImportPreviewModel;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QTableView;
class TCodedComboBox;
class UserInterface;

// "Import from file...": a CSV, TSV or XLSX file, its first rows, each of its
// columns mapped to a field of the chosen module (pre-matched by title), the
// location and species as in the wizard; "Preview" hands the rows to the
// module's wizard for the same preview and import.
class FileImportPage : public QWidget
{
    Q_OBJECT

public:
    struct Controls
    {
        QComboBox *module = nullptr;
        QPushButton *chooseFile = nullptr;
        QLabel *fileName = nullptr;
        QLabel *sheetLabel = nullptr;
        QComboBox *sheet = nullptr;
        QTableView *firstRows = nullptr;
        QWidget *mappingArea = nullptr;
        QVector<QComboBox *> mapping;        // one per file column
        TCodedComboBox *location = nullptr;
        QLabel *speciesLabel = nullptr;
        TCodedComboBox *species = nullptr;
        QPushButton *preview = nullptr;
    };

    FileImportPage(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

    const Controls &controls() const { return m_controls; }
    Module module() const;
    const FileTable &table() const { return m_table; }

    // Fills the location and species lists anew; the page calls it when shown.
    void refreshPickers();
    void chooseFile();
    void loadFile(const QString &path);

signals:
    void previewRequested(Module module, const ImportRequest &request);

private:
    void loadSheet(int sheet);
    void rebuildMapping();
    void moduleChanged();
    void preview();

    AppContext &m_app;
    UserInterface &m_ui;
    Controls m_controls;
    QFormLayout *m_mappingForm = nullptr;
    ImportPreviewModel *m_rowsModel = nullptr;
    QString m_path;
    FileTable m_table;
};
