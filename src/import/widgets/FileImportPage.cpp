#include "import/widgets/FileImportPage.h"

#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "import/FileMapping.h"
#include "import/widgets/ImportPreviewModel.h"
#include "records/widgets/PakComp.h"
#include "records/widgets/Pickers.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The rows shown before the mapping; the preview shows them all.
constexpr int kFirstRows = 20;

QLabel *buddyLabel(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove(QLatin1Char(':')));
    return label;
}

} // namespace

FileImportPage::FileImportPage(AppContext &app, UserInterface &ui, QWidget *parent)
    : QWidget(parent), m_app(app), m_ui(ui)
{
    setObjectName(QStringLiteral("ImportFilePage"));
    // The content scrolls rather than asking the main window for its height.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *pageScroll = new QScrollArea(this);
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(pageScroll);
    pageScroll->setWidget(content);
    outer->addWidget(pageScroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    auto *heading = new QLabel(m_app.L(QStringLiteral("Import_from_file")).remove(QLatin1Char('.')), this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    heading->setFont(font);
    layout->addWidget(heading);

    auto *top = new QFormLayout;
    m_controls.module = new QComboBox(this);
    m_controls.module->setObjectName(QStringLiteral("ImportFileModuleCB"));
    for (const ModuleDesc &m : ModuleCatalog::modules())
        m_controls.module->addItem(ModuleCatalog::moduleName(m_app.settings, m.number), m.number);
    top->addRow(buddyLabel(QStringLiteral("Import into:"), m_controls.module, this), m_controls.module);

    auto *fileRow = new QHBoxLayout;
    m_controls.chooseFile = new QPushButton(QStringLiteral("Choose file.."), this);
    m_controls.chooseFile->setObjectName(QStringLiteral("ImportChooseFileButton"));
    m_controls.fileName = new QLabel(this);
    m_controls.fileName->setObjectName(QStringLiteral("ImportFileNameLabel"));
    fileRow->addWidget(m_controls.chooseFile);
    fileRow->addWidget(m_controls.fileName, 1);
    top->addRow(buddyLabel(QStringLiteral("File:"), m_controls.chooseFile, this), fileRow);

    m_controls.sheet = new QComboBox(this);
    m_controls.sheet->setObjectName(QStringLiteral("ImportFileSheetCB"));
    m_controls.sheetLabel = buddyLabel(QStringLiteral("Sheet:"), m_controls.sheet, this);
    top->addRow(m_controls.sheetLabel, m_controls.sheet);
    m_controls.sheet->hide();
    m_controls.sheetLabel->hide();

    m_controls.location = new TCodedComboBox(this);
    m_controls.location->setObjectName(QStringLiteral("ImportFileLocationCB"));
    top->addRow(buddyLabel(QStringLiteral("Location:"), m_controls.location, this), m_controls.location);
    m_controls.species = new TCodedComboBox(this);
    m_controls.species->setObjectName(QStringLiteral("ImportFileSpeciesCB"));
    m_controls.speciesLabel = buddyLabel(QStringLiteral("Species:"), m_controls.species, this);
    top->addRow(m_controls.speciesLabel, m_controls.species);
    layout->addLayout(top);

    auto *rowsTitle = new QLabel(QStringLiteral("First rows of the file:"), this);
    layout->addWidget(rowsTitle);
    m_controls.firstRows = new QTableView(this);
    m_controls.firstRows->setObjectName(QStringLiteral("ImportFileRowsGrid"));
    m_rowsModel = new ImportPreviewModel(m_controls.firstRows);
    m_controls.firstRows->setModel(m_rowsModel);
    m_controls.firstRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_controls.firstRows->verticalHeader()->setDefaultSectionSize(20);
    rowsTitle->setBuddy(m_controls.firstRows);
    m_controls.firstRows->setAccessibleName(QStringLiteral("First rows of the file"));
    layout->addWidget(m_controls.firstRows, 1);

    auto *mappingTitle = new QLabel(QStringLiteral("Which field does each column of the file fill?"), this);
    layout->addWidget(mappingTitle);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_controls.mappingArea = new QWidget(scroll);
    m_controls.mappingArea->setObjectName(QStringLiteral("ImportFileMapping"));
    m_mappingForm = new QFormLayout(m_controls.mappingArea);
    scroll->setWidget(m_controls.mappingArea);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_controls.preview = new QPushButton(QStringLiteral("Preview"), this);
    m_controls.preview->setObjectName(QStringLiteral("ImportFilePreviewButton"));
    m_controls.preview->setEnabled(false);
    buttons->addWidget(m_controls.preview);
    layout->addLayout(buttons);

    connect(m_controls.chooseFile, &QPushButton::clicked, this, &FileImportPage::chooseFile);
    connect(m_controls.sheet, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && !m_path.isEmpty())
            loadSheet(i);
    });
    connect(m_controls.module, &QComboBox::currentIndexChanged, this, &FileImportPage::moduleChanged);
    connect(m_controls.preview, &QPushButton::clicked, this, &FileImportPage::preview);
    moduleChanged();
}

Module FileImportPage::module() const
{
    return Module(m_controls.module->currentData().toInt());
}

void FileImportPage::refreshPickers()
{
    try {
        Pickers::PopulateLocationsCB(m_app, m_controls.location);
        Pickers::PopulateSpeciesCB(m_app, m_controls.species, Pickers::NoSpecies::None);
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

void FileImportPage::moduleChanged()
{
    const bool species = ModuleCatalog::module(module()).import.speciesParameter != nullptr;
    m_controls.species->setVisible(species);
    m_controls.speciesLabel->setVisible(species);
    rebuildMapping();
}

void FileImportPage::chooseFile()
{
    UserInterface::FileRequest request;
    request.title = m_app.L(QStringLiteral("Import_from_file")).remove(QLatin1Char('.'));
    request.filter = QStringLiteral("Spreadsheet files|*.csv;*.tsv;*.txt;*.xlsx|All files|*");
    request.mustExist = true;
    const std::optional<QString> path = m_ui.openFileName(request);
    if (path && !path->isEmpty())
        loadFile(*path);
}

void FileImportPage::loadFile(const QString &path)
{
    QStringList sheets;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (TableFile::isXlsx(path))
            sheets = TableFile::sheetNames(path);
        QApplication::restoreOverrideCursor();
    } catch (const CryoError &e) {
        QApplication::restoreOverrideCursor();
        m_ui.showError(m_app.L(QStringLiteral("Import_file_unreadable")) + QLatin1Char(' ') + path + QLatin1Char('\n')
                       + e.message());
        return;
    }
    m_path = path;
    m_controls.fileName->setText(QFileInfo(path).fileName());
    {
        const QSignalBlocker block(m_controls.sheet);
        m_controls.sheet->clear();
        m_controls.sheet->addItems(sheets);
    }
    m_controls.sheet->setVisible(sheets.size() > 1);
    m_controls.sheetLabel->setVisible(sheets.size() > 1);
    loadSheet(0);
}

void FileImportPage::loadSheet(int sheet)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_table = TableFile::read(m_path, sheet);
        QApplication::restoreOverrideCursor();
    } catch (const CryoError &e) {
        QApplication::restoreOverrideCursor();
        m_table = FileTable();
        m_ui.showError(m_app.L(QStringLiteral("Import_file_unreadable")) + QLatin1Char(' ') + m_path + QLatin1Char('\n')
                       + e.message());
    }
    m_rowsModel->setRows(m_table.headers, m_table.rows.mid(0, kFirstRows));
    if (!m_path.isEmpty() && m_table.rows.isEmpty() && !m_table.headers.isEmpty())
        m_ui.showMessage(m_app.L(QStringLiteral("Import_file_empty")));
    rebuildMapping();
}

void FileImportPage::rebuildMapping()
{
    while (m_mappingForm->rowCount() > 0)
        m_mappingForm->removeRow(0);
    m_controls.mapping.clear();
    const QStringList titles = Importer(m_app).titles(module());
    const QVector<int> matched = FileMapping::preMatch(m_table.headers, titles);
    for (int col = 0; col < m_table.headers.size(); ++col) {
        auto *choice = new QComboBox(m_controls.mappingArea);
        choice->setObjectName(QStringLiteral("ImportFileColumn%1CB").arg(col + 1));
        choice->addItem(m_app.L(QStringLiteral("Import_not_imported")), -1);
        for (int f = 0; f < titles.size(); ++f)
            choice->addItem(titles.at(f), f);
        choice->setCurrentIndex(matched.at(col) + 1);
        const QString header = m_table.headers.at(col).trimmed();
        const QString caption = header.isEmpty() ? QStringLiteral("Column %1").arg(col + 1) : header;
        m_mappingForm->addRow(buddyLabel(caption + QLatin1Char(':'), choice, m_controls.mappingArea), choice);
        m_controls.mapping << choice;
    }
    m_controls.preview->setEnabled(!m_table.rows.isEmpty());
}

void FileImportPage::preview()
{
    const Module m = module();
    const ModuleImportNames &imp = ModuleCatalog::module(m).import;
    QVector<int> mapping;
    for (QComboBox *choice : m_controls.mapping)
        mapping << choice->currentData().toInt();
    auto mapped = [&mapping, &imp](ImportSource source) {
        for (int target : mapping)
            if (target >= 0 && imp.columns.at(target).source == source)
                return true;
        return false;
    };
    const QStringList titles = Importer(m_app).titles(m);
    if (!mapping.contains(1)) {
        m_ui.showMessage(m_app.L(QStringLiteral("Import_map_name_first")) + QLatin1Char(' ') + titles.value(1));
        return;
    }
    const int locationId = std::max(0, m_controls.location->KeyValue());
    if (locationId == 0 && !mapped(ImportSource::Location)) {
        m_ui.showMessage(m_app.L(QStringLiteral("Import_map_location_first")));
        return;
    }
    const int speciesId = imp.speciesParameter ? std::max(0, m_controls.species->KeyValue()) : 0;
    if (imp.speciesParameter && speciesId == 0 && !mapped(ImportSource::Species)) {
        m_ui.showMessage(m_app.L(QStringLiteral("Import_map_species_first")));
        return;
    }
    emit previewRequested(m, FileMapping::request(m, m_table, mapping, locationId, speciesId));
}
