#pragma once

#include "data/Module.h"
#include "import/ImportDescriptions.h"
#include "import/Importer.h"

#include <QHash>
#include <QObject>
#include <QVector>
#include <optional>

class AppContext;
class ImportPreviewModel;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class TCodedComboBox;
class UserInterface;

// One import wizard on its tab-less page control: introduction, the species
// step (strains only), the location step, the field pages with one pasted
// box per field, the preview and the import. The five modules' wizards are
// this one class over the modules' import descriptions.
class ImportWizard : public QObject
{
    Q_OBJECT

public:
    struct Controls
    {
        QWidget *intro = nullptr;
        QWidget *speciesPage = nullptr;       // nullptr: no species step
        QWidget *locationPage = nullptr;
        QWidget *firstPage = nullptr;
        QVector<QWidget *> fieldPages;        // the optional pages after the first
        QWidget *preparedPage = nullptr;
        QWidget *previewPage = nullptr;

        QPushButton *begin = nullptr;
        QPushButton *speciesNext = nullptr;
        QPushButton *locationNext = nullptr;
        QPushButton *firstNext = nullptr;
        QVector<QPushButton *> fieldNext;
        QPushButton *preview = nullptr;
        QPushButton *import = nullptr;
        QPushButton *cancel = nullptr;

        TCodedComboBox *species = nullptr;
        TCodedComboBox *location = nullptr;
        QLabel *speciesLabel = nullptr;
        QLabel *locationLabel = nullptr;
        QTableView *grid = nullptr;
        QProgressBar *progress = nullptr;
        // What the preview found before "Import": boxes of unequal lengths,
        // cells longer than their field (a choice per field), names the
        // database lacks (added with the import when ticked), the count.
        QLabel *countsDiffer = nullptr;
        QWidget *longCellsArea = nullptr;
        QVector<QComboBox *> longCells;      // per field with long cells
        QLabel *missingNames = nullptr;
        QCheckBox *addMissingNames = nullptr;
        QLabel *recordCount = nullptr;
    };

    // Builds its pages into wizard, whose first page is intro.
    ImportWizard(AppContext &app, UserInterface &ui, Module module, QStackedWidget *wizard, QWidget *intro,
                 QObject *parent = nullptr);
    ~ImportWizard() override;

    Module module() const { return m_module; }
    const Controls &controls() const { return m_controls; }
    QStackedWidget *pageControl() const { return m_wizard; }
    // The pasted box of a field by the insert's parameter, and the title above it.
    QPlainTextEdit *box(const QString &parameter) const;
    QLabel *boxTitle(const QString &parameter) const;
    ImportPreviewModel *previewModel() const { return m_model; }

    void showIntro();
    // Sets the field titles and fills the preview table from the boxes.
    void BuildGridImport();
    // The preview of rows that did not come from the boxes (a file); the
    // import then takes these rows, "Cancel" reports back.
    void showPreviewOf(const ImportRequest &request);
    void Import();

signals:
    // The rows are in and the module's list is refreshed; the receiver shows
    // the module's page.
    void imported(Module module);
    // "Cancel" on the preview of a file's rows.
    void fileImportCancelled();

private:
    QWidget *addPage(const QString &name);
    QPushButton *addButton(QWidget *page, const QString &name, const QString &caption);
    void buildIntro();
    void buildSpeciesPage();
    void buildLocationPage();
    void buildFirstPage();
    void buildFieldPage(int index, const QStringList &parameters);
    void buildPreparedAndPreview();
    QWidget *addBox(QWidget *page, const ImportColumn &column);
    QString pageName(int ordinal) const;

    void Begin();
    void speciesChosen();
    void locationChosen();
    void firstNext();
    void updateFirstNext();
    void cancel();
    ImportRequest boxesRequest() const;
    QString L(const char *key) const;
    // The field titles of the settings file over the boxes and in the
    // instructions that name fields.
    void setTitles();
    void fillPreview(const ImportRequest &request);
    void showChecks(const ImportRequest &request, const ImportCheck &check);
    // Pasted boxes holding different numbers of lines, as a line for the
    // preview; empty when they agree.
    QString boxCountsDiffer() const;
    void offerLeftOut(const ImportRequest &request, const QVector<int> &records);
    QString closingMessage(const ImportRequest &request, const Importer::Outcome &outcome);

    AppContext &m_app;
    UserInterface &m_ui;
    Module m_module;
    const ModuleImportNames &m_desc;
    QStackedWidget *m_wizard;
    Controls m_controls;
    QHash<QString, QPlainTextEdit *> m_boxes;   // by parameter in lower case
    QHash<QString, QLabel *> m_boxTitles;
    QLabel *m_optionalNote = nullptr;   // names the two required fields
    QLabel *m_requiredNote = nullptr;
    ImportPreviewModel *m_model = nullptr;
    int m_speciesId = 0;
    int m_locationId = 0;
    std::optional<ImportRequest> m_fileRequest;
    ImportCheck m_check;
    QGridLayout *m_longCellsGrid = nullptr;
};
