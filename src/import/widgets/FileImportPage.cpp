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
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <new>

namespace {

// The rows shown before the mapping; the preview shows them all.
constexpr int kFirstRows = 20;
// Columns offered for mapping: far more than any module has fields, few
// enough that the page is built at once.
constexpr int kMappedColumns = 200;

QLabel *buddyLabel(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove(QLatin1Char(':')).trimmed());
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
    top->addRow(buddyLabel(m_app.L(QStringLiteral("import_into")), m_controls.module, this), m_controls.module);

    auto *fileRow = new QHBoxLayout;
    m_controls.chooseFile = new QPushButton(m_app.L(QStringLiteral("choose_file")), this);
    m_controls.chooseFile->setObjectName(QStringLiteral("ImportChooseFileButton"));
    m_controls.fileName = new QLabel(this);
    m_controls.fileName->setObjectName(QStringLiteral("ImportFileNameLabel"));
    fileRow->addWidget(m_controls.chooseFile);
    fileRow->addWidget(m_controls.fileName, 1);
    top->addRow(buddyLabel(m_app.L(QStringLiteral("file_label")), m_controls.chooseFile, this), fileRow);

    m_controls.sheet = new QComboBox(this);
    m_controls.sheet->setObjectName(QStringLiteral("ImportFileSheetCB"));
    m_controls.sheetLabel = buddyLabel(m_app.L(QStringLiteral("sheet_label")), m_controls.sheet, this);
    top->addRow(m_controls.sheetLabel, m_controls.sheet);
    m_controls.sheet->hide();
    m_controls.sheetLabel->hide();

    m_controls.location = new TCodedComboBox(this);
    m_controls.location->setObjectName(QStringLiteral("ImportFileLocationCB"));
    top->addRow(buddyLabel(m_app.L(QStringLiteral("location_label")), m_controls.location, this), m_controls.location);
    m_controls.species = new TCodedComboBox(this);
    m_controls.species->setObjectName(QStringLiteral("ImportFileSpeciesCB"));
    m_controls.speciesLabel = buddyLabel(m_app.L(QStringLiteral("species_label")), m_controls.species, this);
    top->addRow(m_controls.speciesLabel, m_controls.species);
    layout->addLayout(top);

    auto *rowsTitle = new QLabel(m_app.L(QStringLiteral("first_rows_of_file")), this);
    layout->addWidget(rowsTitle);
    m_controls.firstRows = new QTableView(this);
    m_controls.firstRows->setObjectName(QStringLiteral("ImportFileRowsGrid"));
    m_rowsModel = new ImportPreviewModel(m_controls.firstRows);
    m_controls.firstRows->setModel(m_rowsModel);
    m_controls.firstRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_controls.firstRows->verticalHeader()->setDefaultSectionSize(20);
    rowsTitle->setBuddy(m_controls.firstRows);
    m_controls.firstRows->setAccessibleName(rowsTitle->text().remove(QLatin1Char(':')).trimmed());
    layout->addWidget(m_controls.firstRows, 1);

    auto *mappingTitle = new QLabel(m_app.L(QStringLiteral("column_mapping_question")), this);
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
    m_controls.preview = new QPushButton(m_app.L(QStringLiteral("import_preview")), this);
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
        Pickers::PopulateSpeciesCB(m_app, m_controls.species);
        // The modules may have been renamed since.
        for (int i = 0; i < m_controls.module->count(); ++i)
            m_controls.module->setItemText(i, ModuleCatalog::moduleName(m_app.settings, m_controls.module->itemData(i).toInt()));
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
    request.filter = m_app.L(QStringLiteral("spreadsheet_files")) + QStringLiteral("|*.csv;*.tsv;*.txt;*.xlsx;*.xls;*.ods|")
        + m_app.L(QStringLiteral("all_files")) + QStringLiteral("|*");
    request.mustExist = true;
    const std::optional<QString> path = m_ui.openFileName(request);
    if (path && !path->isEmpty())
        loadFile(*path);
}

void FileImportPage::readOnWorker(const std::function<void(const TableFile::Progress &)> &work)
{
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
    QThread *worker = QThread::create([&] {
        try {
            work([&](qint64 d, qint64 t) {
                done = d;
                total = t;
                return !cancel.load();
            });
        } catch (const std::bad_alloc &) {
            failure = std::make_exception_ptr(
                TableFile::Error("Import_file_out_of_memory", QStringLiteral("There is not enough memory to read this file.")));
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QProgressDialog progress(m_app.L(QStringLiteral("Import_file_reading")), m_app.L(QStringLiteral("Cancel")), 0, 1000,
                             this);
    progress.setWindowTitle(QStringLiteral("Cryoledger"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setAccessibleName(m_app.L(QStringLiteral("Import_file_reading")));
    QEventLoop loop;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &progress, [&] {
        const qint64 t = total.load();
        progress.setValue(t > 0 ? int(std::min<qint64>(999, done.load() * 1000 / t)) : 0);
    });
    connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancel = true; });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // Until the reading is done the page takes no second file.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    tick.start(100);
    worker->start();
    loop.exec();
    tick.stop();
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (failure)
        std::rethrow_exception(failure);
}

QString FileImportPage::problemText(const CryoError &e) const
{
    if (const auto *refusal = dynamic_cast<const TableFile::Error *>(&e)) {
        QString text = m_app.L(refusal->key());
        for (const QString &arg : refusal->args())
            text = text.arg(arg);
        return text;
    }
    return e.message();
}

void FileImportPage::loadFile(const QString &path)
{
    QStringList sheets;
    try {
        readOnWorker([&](const TableFile::Progress &) { sheets = TableFile::sheetNames(path); });
    } catch (const TableFile::Cancelled &) {
        return;
    } catch (const CryoError &e) {
        m_ui.showError(m_app.L(QStringLiteral("Import_file_unreadable")) + QLatin1Char(' ') + path + QLatin1Char('\n')
                       + problemText(e));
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
    m_table = FileTable();
    try {
        FileTable table;
        const QString path = m_path;
        readOnWorker([&](const TableFile::Progress &progress) { table = TableFile::read(path, sheet, progress); });
        m_table = std::move(table);
    } catch (const TableFile::Cancelled &) {
    } catch (const CryoError &e) {
        m_ui.showError(m_app.L(QStringLiteral("Import_file_unreadable")) + QLatin1Char(' ') + m_path + QLatin1Char('\n')
                       + problemText(e));
    }
    if (m_table.headers.size() > kMappedColumns)
        m_ui.showMessage(m_app.L(QStringLiteral("Import_file_columns_shown"))
                             .arg(QLocale().toString(m_table.headers.size()), QLocale().toString(kMappedColumns)));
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
    for (int col = 0; col < std::min<qsizetype>(m_table.headers.size(), kMappedColumns); ++col) {
        auto *choice = new QComboBox(m_controls.mappingArea);
        choice->setObjectName(QStringLiteral("ImportFileColumn%1CB").arg(col + 1));
        choice->addItem(m_app.L(QStringLiteral("Import_not_imported")), -1);
        for (int f = 0; f < titles.size(); ++f)
            choice->addItem(titles.at(f), f);
        choice->setCurrentIndex(matched.at(col) + 1);
        const QString header = m_table.headers.at(col).trimmed();
        const QString caption = header.isEmpty() ? m_app.L(QStringLiteral("column_number")).arg(col + 1) : header;
        m_mappingForm->addRow(buddyLabel(m_app.L(QStringLiteral("label_colon")).arg(caption), choice, m_controls.mappingArea),
                              choice);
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
