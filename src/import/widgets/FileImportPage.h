#pragma once

#include "data/Module.h"
#include "import/Importer.h"
#include "import/TableFile.h"

#include <QHash>
#include <QVector>
#include <QWidget>

#include <functional>

class AppContext;
class ImportPreviewModel;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTableView;
class TCodedComboBox;
class UserInterface;

// "Import from file..": a CSV, TSV, XLSX, XLS or ODS file, its first rows, each of its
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
        QLabel *delimiterLabel = nullptr;
        QComboBox *delimiter = nullptr;      // of a text file: tab, semicolon, comma, bar
        QComboBox *titleRow = nullptr;       // which of the first rows holds the titles, or none
        QTableView *firstRows = nullptr;
        QWidget *mappingArea = nullptr;
        QVector<QComboBox *> mapping;        // one per file column
        QVector<QLabel *> mappingLabels;
        TCodedComboBox *location = nullptr;
        QLabel *speciesLabel = nullptr;
        TCodedComboBox *species = nullptr;
        QLabel *rowCount = nullptr;          // the records the file holds
        QLabel *clash = nullptr;             // two columns mapped to one field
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
    // Runs work on a worker thread while a progress window with "Cancel"
    // shows and the window stays responsive; rethrows what work threw
    // (TableFile::Cancelled when cancelled, running out of memory as a refusal).
    void readOnWorker(const std::function<void(const TableFile::Progress &)> &work);
    QString problemText(const CryoError &e) const;
    void loadSheet(int sheet);
    void retabulate();
    void rebuildMapping();
    void moduleChanged();
    void mappingChanged();
    void preview();
    QVector<int> currentMapping() const;
    // A file column as the user knows it: its title, with its place when
    // another column has the same title, "Column n" when it has none.
    QString columnCaption(int column) const;
    QString fileRowName(int number, bool textLines) const;

    AppContext &m_app;
    UserInterface &m_ui;
    Controls m_controls;
    QGridLayout *m_mappingGrid = nullptr;
    ImportPreviewModel *m_rowsModel = nullptr;
    QString m_path;
    FileRows m_rows;     // as read, before the title row is chosen
    FileTable m_table;
    QHash<QString, int> m_titleCounts;   // per folded title, the columns that bear it
};
