/*
 * Lets the user import a table file into a chosen module by reading it on a worker thread, showing
 * its first rows and mapping each of its columns to a module field. Control runs chooseFile, then
 * loadFile for the sheet names, then loadSheet for the rows, the delimiter and the title-row
 * choices, then retabulate for the table and the preview grid, then rebuildMapping for one
 * pre-matched combo per column, then mappingChanged for the clash label. m_path, m_rows, m_table
 * and m_titleCounts carry state between these steps. The sheet, delimiter and title-row combos are
 * filled with their signals blocked so that filling them starts no second read. preview checks the
 * mapping and emits previewRequested.
 */
#include "import/widgets/FileImportPage.h"

#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "import/FileMapping.h"
#include "import/ImportDescriptions.h"
#include "import/widgets/ImportPreviewModel.h"
#include "base/widgets/PakComp.h"
#include "context/widgets/Pickers.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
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
// The rows offered as the title row.
constexpr int kTitleChoices = 10;
// Column mappings side by side, so a wide file's fit on one screen.
constexpr int kMappingsPerLine = 4;

// Gives the field a buddy label and an accessible name taken from the label text without its
// colons, so "File:" names the field "File".
QLabel *buddyLabel(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove(QLatin1Char(':')).trimmed());
    return label;
}

// A sheet's automatic titles ("Column1", "Column2", ...) are no titles of
// the user's: the real ones stand below them.
bool automaticTitles(const QStringList &row)
{
    // Empty cells are skipped and any other cell must match. {"Column1", "", "column 2"} gives
    // true, {"Column1", "Name"} gives false, and a row of only empty cells gives false because any
    // stays unset.
    static const QRegularExpression automatic(QStringLiteral("^column\\s*\\d+$"),
                                              QRegularExpression::CaseInsensitiveOption);
    bool any = false;
    for (const QString &cell : row) {
        if (cell.trimmed().isEmpty())
            continue;
        if (!automatic.match(cell.trimmed()).hasMatch())
            return false;
        any = true;
    }
    return any;
}

} // namespace

// Builds the whole page at once. The sheet and delimiter choices stay hidden until a loaded file
// needs them, and Preview stays disabled until rebuildMapping finds records.
FileImportPage::FileImportPage(AppContext &app, UserInterface &ui, QWidget *parent)
    : QWidget(parent), m_app(app), m_ui(ui)
{
    setObjectName(QStringLiteral("ImportFilePage"));
    // The content scrolls rather than asking the main window for its height.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *pageScroll = new QScrollArea(this);
    pageScroll->setObjectName(QStringLiteral("ImportFilePageScroll"));
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(pageScroll);
    pageScroll->setWidget(content);
    outer->addWidget(pageScroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(6);
    // The heading drops the dots of the translated text, as the file dialog's title in chooseFile
    // does.
    auto *heading = new QLabel(m_app.L(QStringLiteral("Import_from_file")).remove(QLatin1Char('.')), this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    heading->setFont(font);
    layout->addWidget(heading);

    // Two columns of choices: the file on the left, where its rows go on the right.
    auto *top = new QGridLayout;
    top->setVerticalSpacing(4);
    m_controls.module = new QComboBox(this);
    m_controls.module->setObjectName(QStringLiteral("ImportFileModuleCB"));
    for (const ModuleDesc &m : ModuleCatalog::modules())
        m_controls.module->addItem(ModuleCatalog::moduleName(m_app.settings, m.module), int(m.module));
    top->addWidget(buddyLabel(m_app.L(QStringLiteral("import_into")), m_controls.module, this), 0, 0);
    top->addWidget(m_controls.module, 0, 1);

    auto *fileRow = new QHBoxLayout;
    m_controls.chooseFile = new QPushButton(m_app.L(QStringLiteral("choose_file")), this);
    m_controls.chooseFile->setObjectName(QStringLiteral("ImportChooseFileButton"));
    m_controls.fileName = new QLabel(this);
    m_controls.fileName->setObjectName(QStringLiteral("ImportFileNameLabel"));
    fileRow->addWidget(m_controls.chooseFile);
    fileRow->addWidget(m_controls.fileName, 1);
    top->addWidget(buddyLabel(m_app.L(QStringLiteral("file_label")), m_controls.chooseFile, this), 1, 0);
    top->addLayout(fileRow, 1, 1);

    m_controls.sheet = new QComboBox(this);
    m_controls.sheet->setObjectName(QStringLiteral("ImportFileSheetCB"));
    m_controls.sheetLabel = buddyLabel(m_app.L(QStringLiteral("sheet_label")), m_controls.sheet, this);
    top->addWidget(m_controls.sheetLabel, 2, 0);
    top->addWidget(m_controls.sheet, 2, 1);
    m_controls.sheet->hide();
    m_controls.sheetLabel->hide();

    m_controls.delimiter = new QComboBox(this);
    m_controls.delimiter->setObjectName(QStringLiteral("ImportFileDelimiterCB"));
    m_controls.delimiter->addItem(m_app.L(QStringLiteral("Import_delimiter_tab")), QString(QLatin1Char('\t')));
    m_controls.delimiter->addItem(m_app.L(QStringLiteral("Import_delimiter_semicolon")), QStringLiteral(";"));
    m_controls.delimiter->addItem(m_app.L(QStringLiteral("Import_delimiter_comma")), QStringLiteral(","));
    m_controls.delimiter->addItem(m_app.L(QStringLiteral("Import_delimiter_bar")), QStringLiteral("|"));
    m_controls.delimiterLabel = buddyLabel(m_app.L(QStringLiteral("Import_delimiter")), m_controls.delimiter, this);
    top->addWidget(m_controls.delimiterLabel, 3, 0);
    top->addWidget(m_controls.delimiter, 3, 1);
    m_controls.delimiter->hide();
    m_controls.delimiterLabel->hide();

    m_controls.titleRow = new QComboBox(this);
    m_controls.titleRow->setObjectName(QStringLiteral("ImportFileTitleRowCB"));
    m_controls.titleRow->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Keeps the title-row combo at least 30 characters wide, since its entries show cell contents
    // cut at 80 characters.
    m_controls.titleRow->setMinimumContentsLength(30);
    top->addWidget(buddyLabel(m_app.L(QStringLiteral("Import_title_row")), m_controls.titleRow, this), 0, 2);
    top->addWidget(m_controls.titleRow, 0, 3);

    m_controls.location = new TCodedComboBox(this);
    m_controls.location->setObjectName(QStringLiteral("ImportFileLocationCB"));
    top->addWidget(buddyLabel(m_app.L(QStringLiteral("location_label")), m_controls.location, this), 1, 2);
    top->addWidget(m_controls.location, 1, 3);
    m_controls.species = new TCodedComboBox(this);
    m_controls.species->setObjectName(QStringLiteral("ImportFileSpeciesCB"));
    m_controls.speciesLabel = buddyLabel(m_app.L(QStringLiteral("species_label")), m_controls.species, this);
    top->addWidget(m_controls.speciesLabel, 2, 2);
    top->addWidget(m_controls.species, 2, 3);
    // Only the combo columns stretch, so the labels keep their width.
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);
    layout->addLayout(top);

    auto *rowsTitle = new QLabel(m_app.L(QStringLiteral("first_rows_of_file")), this);
    layout->addWidget(rowsTitle);
    m_controls.firstRows = new QTableView(this);
    m_controls.firstRows->setObjectName(QStringLiteral("ImportFileRowsGrid"));
    // The model is parented to the view and is deleted with it.
    m_rowsModel = new ImportPreviewModel(m_controls.firstRows);
    m_controls.firstRows->setModel(m_rowsModel);
    m_controls.firstRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_controls.firstRows->verticalHeader()->setDefaultSectionSize(20);
    m_controls.firstRows->setMinimumHeight(120);
    rowsTitle->setBuddy(m_controls.firstRows);
    m_controls.firstRows->setAccessibleName(rowsTitle->text().remove(QLatin1Char(':')).trimmed());
    layout->addWidget(m_controls.firstRows, 1);

    auto *mappingTitle = new QLabel(m_app.L(QStringLiteral("column_mapping_question")), this);
    layout->addWidget(mappingTitle);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ImportFileMappingScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_controls.mappingArea = new QWidget(scroll);
    m_controls.mappingArea->setObjectName(QStringLiteral("ImportFileMapping"));
    m_mappingGrid = new QGridLayout(m_controls.mappingArea);
    m_mappingGrid->setContentsMargins(0, 0, 0, 0);
    m_mappingGrid->setVerticalSpacing(3);
    scroll->setWidget(m_controls.mappingArea);
    layout->addWidget(scroll, 1);

    m_controls.clash = new QLabel(this);
    m_controls.clash->setObjectName(QStringLiteral("ImportFileClashLabel"));
    m_controls.clash->setWordWrap(true);
    // The clash text is shown in red and only while two columns share a field.
    m_controls.clash->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_controls.clash->hide();
    layout->addWidget(m_controls.clash);

    auto *buttons = new QHBoxLayout;
    m_controls.rowCount = new QLabel(this);
    m_controls.rowCount->setObjectName(QStringLiteral("ImportFileRowCountLabel"));
    buttons->addWidget(m_controls.rowCount);
    buttons->addStretch();
    m_controls.preview = new QPushButton(m_app.L(QStringLiteral("import_preview")), this);
    m_controls.preview->setObjectName(QStringLiteral("ImportFilePreviewButton"));
    m_controls.preview->setEnabled(false);
    m_controls.preview->setDefault(true);
    buttons->addWidget(m_controls.preview);
    layout->addLayout(buttons);

    connect(m_controls.chooseFile, &QPushButton::clicked, this, &FileImportPage::chooseFile);
    // The sheet combo emits -1 when cleared, but loadFile clears it with signals blocked. The
    // check still keeps an index change from reading before a file is loaded.
    connect(m_controls.sheet, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && !m_path.isEmpty())
            loadSheet(i);
    });
    // A delimiter the user picks rereads the current sheet. The index is raised to 0 because the
    // sheet combo may hold no item.
    connect(m_controls.delimiter, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_path.isEmpty())
            loadSheet(std::max(0, m_controls.sheet->currentIndex()));
    });
    // A new title row only rebuilds the table from the rows already read. The file is not read
    // again.
    connect(m_controls.titleRow, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_path.isEmpty())
            retabulate();
    });
    connect(m_controls.module, &QComboBox::currentIndexChanged, this, &FileImportPage::moduleChanged);
    connect(m_controls.preview, &QPushButton::clicked, this, &FileImportPage::preview);
    // Sets the species picker's visibility for the first module and builds the still empty
    // mapping.
    moduleChanged();
}

// Falls back to Module::Strain when moduleAt finds no module for the combo's data.
Module FileImportPage::module() const
{
    return ModuleCatalog::moduleAt(m_controls.module->currentData().toInt()).value_or(Module::Strain);
}

// Failures while filling the pickers are shown to the user instead of leaving the method.
void FileImportPage::refreshPickers()
{
    try {
        Pickers::PopulateLocationsCB(m_app, m_controls.location);
        Pickers::PopulateSpeciesCB(m_app, m_controls.species, Pickers::NoSpecies::None);
        // The modules may have been renamed since.
        for (int i = 0; i < m_controls.module->count(); ++i)
            if (const std::optional<Module> m = ModuleCatalog::moduleAt(m_controls.module->itemData(i).toInt()))
                m_controls.module->setItemText(i, ModuleCatalog::moduleName(m_app.settings, *m));
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

void FileImportPage::moduleChanged()
{
    // Only modules whose import description has a species parameter show the species picker.
    const bool species = ImportDescriptions::of(module()).speciesParameter != nullptr;
    m_controls.species->setVisible(species);
    m_controls.speciesLabel->setVisible(species);
    rebuildMapping();
}

void FileImportPage::chooseFile()
{
    UserInterface::FileRequest request;
    request.title = m_app.L(QStringLiteral("Import_from_file")).remove(QLatin1Char('.'));
    // The filter lists label|patterns pairs: the spreadsheet kinds first, then every file.
    request.filter = m_app.L(QStringLiteral("spreadsheet_files"))
        + QStringLiteral("|*.csv;*.tsv;*.tab;*.txt;*.xlsx;*.xls;*.ods|") + m_app.L(QStringLiteral("all_files"))
        + QStringLiteral("|*");
    request.mustExist = true;
    const std::optional<QString> path = m_ui.openFileName(request);
    // A cancelled dialog, returned as no value or an empty path, leaves the page as it was.
    if (path && !path->isEmpty())
        loadFile(*path);
}

// The progress callback stores done and total in atomics and returns false once Cancel was
// pressed. The UI thread polls those atomics and never calls into the worker. The failure pointer
// is written only by the worker and read only after wait(), so both threads never touch it at
// once.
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
            // Running out of memory becomes a TableFile::Error with a translatable key, so
            // problemText can show it like any other refusal.
            failure = std::make_exception_ptr(
                TableFile::Error("Import_file_out_of_memory", QStringLiteral("There is not enough memory to read this file.")));
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The range 0 to 1000 holds permille values. A minimum duration of 300 ms means a short read
    // shows no dialog.
    QProgressDialog progress(m_app.L(QStringLiteral("Import_file_reading")), m_app.L(QStringLiteral("Cancel")), 0, 1000,
                             this);
    progress.setWindowTitle(QStringLiteral("Cryoledger"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // With auto reset and auto close off, the dialog stays up until the worker finishes, whatever
    // value it reaches.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setAccessibleName(m_app.L(QStringLiteral("Import_file_reading")));
    QEventLoop loop;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &progress, [&] {
        const qint64 t = total.load();
        // The value is capped at 999 so the bar never shows a finished read before the worker is
        // done. For example, 250 of 1000 gives 250, and a total of 0 gives 0.
        progress.setValue(t > 0 ? int(std::min<qint64>(999, done.load() * 1000 / t)) : 0);
    });
    connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancel = true; });
    // The finished signal comes from the worker's thread and is queued to this loop, which then
    // quits.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // Until the reading is done the page takes no second file.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    tick.start(100);
    worker->start();
    // The nested loop keeps the window repainting and the Cancel button working while the worker
    // reads.
    loop.exec();
    tick.stop();
    // wait() makes sure the thread has fully ended before it is deleted and before failure is
    // read.
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // The exception is rethrown only after the cursor and the page's enabled state are restored.
    if (failure)
        std::rethrow_exception(failure);
}

QString FileImportPage::problemText(const CryoError &e) const
{
    // A refusal is translated from its key, and its arguments fill %1, %2 and so on in order. Any
    // other error shows its own message.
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
        // The progress callback is unused here; only the sheet names are read.
        readOnWorker([&](const TableFile::Progress &) { sheets = TableFile::sheetNames(path); });
    } catch (const TableFile::Cancelled &) {
        // A cancelled or failed read returns before m_path changes, so the file loaded before
        // stays in place.
        return;
    } catch (const CryoError &e) {
        m_ui.showError(m_app.L(QStringLiteral("Import_file_unreadable")) + QLatin1Char(' ') + path + QLatin1Char('\n')
                       + problemText(e));
        return;
    }
    m_path = path;
    m_controls.fileName->setText(QFileInfo(path).fileName());
    {
        // Signals are blocked so that clearing and refilling the combo starts no loadSheet; the
        // explicit loadSheet(0) below does the reading.
        const QSignalBlocker block(m_controls.sheet);
        m_controls.sheet->clear();
        m_controls.sheet->addItems(sheets);
    }
    // The sheet choice is shown only when there is more than one sheet to choose from.
    m_controls.sheet->setVisible(sheets.size() > 1);
    m_controls.sheetLabel->setVisible(sheets.size() > 1);
    {
        // A new file's delimiter is detected anew.
        const QSignalBlocker block(m_controls.delimiter);
        m_controls.delimiter->setCurrentIndex(-1);
    }
    loadSheet(0);
}

void FileImportPage::loadSheet(int sheet)
{
    // The old rows are dropped first, so a cancelled or failed read leaves an empty table rather
    // than the previous sheet's.
    m_rows = FileRows();
    const QString chosen = m_controls.delimiter->currentData().toString();
    try {
        FileRows rows;
        const QString path = m_path;
        // An empty choice, as after loadFile resets the combo to -1, passes a null QChar to
        // readRows.
        const QChar delimiter = chosen.isEmpty() ? QChar() : chosen.at(0);
        readOnWorker([&](const TableFile::Progress &progress) {
            rows = TableFile::readRows(path, sheet, delimiter, progress);
        });
        // m_rows is replaced only after a read that succeeded.
        m_rows = std::move(rows);
    } catch (const TableFile::Cancelled &) {
    } catch (const CryoError &e) {
        m_ui.showError(m_app.L(QStringLiteral("Import_file_unreadable")) + QLatin1Char(' ') + m_path + QLatin1Char('\n')
                       + problemText(e));
    }
    // The delimiter choice is shown only for text lines that were read with a delimiter. The combo
    // then shows the delimiter used, and its signals are blocked so that no second read follows.
    const bool text = m_rows.textLines && !m_rows.delimiter.isNull();
    m_controls.delimiter->setVisible(text);
    m_controls.delimiterLabel->setVisible(text);
    if (text) {
        const QSignalBlocker block(m_controls.delimiter);
        m_controls.delimiter->setCurrentIndex(m_controls.delimiter->findData(QString(m_rows.delimiter)));
    }
    {
        const QSignalBlocker block(m_controls.titleRow);
        m_controls.titleRow->clear();
        // Entry 0 means no title row and carries -1. Entries 1 to 10 carry the row index 0 to 9.
        m_controls.titleRow->addItem(m_app.L(QStringLiteral("Import_no_title_row")), -1);
        for (int i = 0; i < m_rows.rows.size() && i < kTitleChoices; ++i) {
            QStringList cells;
            for (const QString &cell : m_rows.rows.at(i)) {
                if (!cell.trimmed().isEmpty())
                    cells << cell.simplified();
            }
            QString shown = cells.join(QStringLiteral(", "));
            // A 100-character summary becomes its first 79 characters plus an ellipsis, 80 in all.
            if (shown.size() > 80)
                shown = shown.left(79) + QChar(0x2026);
            m_controls.titleRow->addItem(fileRowName(m_rows.numbers.at(i), m_rows.textLines) + QStringLiteral(": ")
                                             + shown,
                                         i);
        }
        // If the first row holds only automatic titles and another row follows, row 1 is guessed
        // as the title row; otherwise row 0 is. The combo index is guess + 1 because of the
        // no-title entry, and index 0 is used when nothing was read.
        const int guess = m_rows.rows.size() > 1 && automaticTitles(m_rows.rows.first()) ? 1 : 0;
        m_controls.titleRow->setCurrentIndex(m_rows.rows.isEmpty() ? 0 : guess + 1);
    }
    retabulate();
    // Columns beyond kMappedColumns get no mapping combo, and the user is told how many of them
    // are shown.
    if (m_table.headers.size() > kMappedColumns)
        m_ui.showMessage(m_app.L(QStringLiteral("Import_file_columns_shown"))
                             .arg(QLocale().toString(m_table.headers.size()), QLocale().toString(kMappedColumns)));
    // This message appears when the file has rows but none of them is a record, for example a file
    // holding only its title row.
    if (!m_path.isEmpty() && m_table.rows.isEmpty() && !m_rows.rows.isEmpty())
        m_ui.showMessage(m_app.L(QStringLiteral("Import_file_empty")));
}

void FileImportPage::retabulate()
{
    // An empty combo has no data, and the title row then defaults to row 0. Data of -1 means no
    // title row.
    const int titleRow = m_controls.titleRow->currentData().isValid() ? m_controls.titleRow->currentData().toInt() : 0;
    m_table = TableFile::tabulate(m_rows, titleRow);
    m_titleCounts.clear();
    // Headers are counted by their folded form, so columnCaption can tell titles that clash after
    // folding.
    for (const QString &h : m_table.headers)
        ++m_titleCounts[FileMapping::fold(h)];
    // The file as it starts, the title row among its rows, each named as the
    // file's own program names it.
    const int shown = std::min(int(m_rows.rows.size()), kFirstRows);
    QStringList titles;
    for (int c = 0; c < m_table.headers.size(); ++c)
        titles << columnCaption(c);
    QStringList names;
    for (int i = 0; i < shown; ++i)
        names << QString::number(m_rows.numbers.at(i));
    m_rowsModel->setRows(titles, m_rows.rows.mid(0, shown));
    m_rowsModel->setRowNames(names);
    m_rowsModel->setBoldRow(titleRow);
    // The count shows records in m_table, not the raw rows, so the title row is not counted.
    m_controls.rowCount->setText(m_path.isEmpty() ? QString()
                                                  : importText(m_app, QStringLiteral("Import_records_to_import"))
                                                        .arg(m_table.rows.size()));
    rebuildMapping();
}

QString FileImportPage::fileRowName(int number, bool textLines) const
{
    // Text files count lines and sheets count rows.
    return importText(m_app, textLines ? QStringLiteral("Import_line_n") : QStringLiteral("Import_row_n")).arg(number);
}

QString FileImportPage::columnCaption(int column) const
{
    // Headers {"", "Name", "name"} give "Column 1" for the first column. If fold makes the other
    // two equal, each gets the title-at-column text with 2 or 3.
    const QString header = m_table.headers.value(column).trimmed();
    if (header.isEmpty())
        return importText(m_app, QStringLiteral("Import_column_n")).arg(column + 1);
    if (m_titleCounts.value(FileMapping::fold(header)) < 2)
        return header;
    return importText(m_app, QStringLiteral("Import_title_at_column")).arg(header).arg(column + 1);
}

void FileImportPage::rebuildMapping()
{
    // Each layout item's widget, either a label or a combo, is deleted along with the item, so no
    // widget of the old mapping is left behind.
    while (QLayoutItem *item = m_mappingGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_controls.mapping.clear();
    m_controls.mappingLabels.clear();
    const ModuleDesc &desc = ModuleCatalog::module(module());
    const QStringList titles = Importer(m_app).mappingTitles(module());
    // Up to 1000 records are passed as samples, together with the module's prefix and name, for
    // matching columns to field titles.
    const QVector<int> matched =
        FileMapping::preMatch(m_table.headers, titles, m_table.rows.mid(0, 1000),
                              {QLatin1String(desc.prefix), ModuleCatalog::moduleName(m_app.settings, desc.module)});
    // Only the first kMappedColumns columns get a combo.
    for (int col = 0; col < std::min<qsizetype>(m_table.headers.size(), kMappedColumns); ++col) {
        auto *choice = new QComboBox(m_controls.mappingArea);
        choice->setObjectName(QStringLiteral("ImportFileColumn%1CB").arg(col + 1));
        choice->addItem(m_app.L(QStringLiteral("Import_not_imported")), -1);
        for (int f = 0; f < titles.size(); ++f)
            choice->addItem(titles.at(f), f);
        // Item 0 means not imported and carries -1. Each field f sits at item f + 1, so a matched
        // index of -1 selects item 0.
        choice->setCurrentIndex(matched.at(col) + 1);
        QLabel *label = buddyLabel(m_app.L(QStringLiteral("label_colon")).arg(columnCaption(col)), choice,
                                   m_controls.mappingArea);
        const int line = col / kMappingsPerLine;
        const int place = (col % kMappingsPerLine) * 2;
        m_mappingGrid->addWidget(label, line, place, Qt::AlignRight);
        m_mappingGrid->addWidget(choice, line, place + 1);
        m_controls.mapping << choice;
        m_controls.mappingLabels << label;
        connect(choice, &QComboBox::currentIndexChanged, this, &FileImportPage::mappingChanged);
    }
    for (int i = 0; i < kMappingsPerLine; ++i)
        m_mappingGrid->setColumnStretch(i * 2 + 1, 1);
    // Preview can start only when the table holds records.
    m_controls.preview->setEnabled(!m_table.rows.isEmpty());
    mappingChanged();
}

// Each entry is the field index chosen for one column, or -1 when the column is not imported.
// Columns beyond kMappedColumns have no entry.
QVector<int> FileImportPage::currentMapping() const
{
    QVector<int> mapping;
    for (QComboBox *choice : m_controls.mapping)
        mapping << choice->currentData().toInt();
    return mapping;
}

void FileImportPage::mappingChanged()
{
    const QVector<int> mapping = currentMapping();
    const QStringList titles = Importer(m_app).mappingTitles(module());
    QStringList lines;
    for (const QPair<int, int> &c : FileMapping::clashes(mapping))
        lines << importText(m_app, QStringLiteral("Import_columns_clash"))
                     .arg(columnCaption(c.first), columnCaption(c.second), titles.value(mapping.at(c.first)));
    m_controls.clash->setText(lines.join(QLatin1Char('\n')));
    m_controls.clash->setVisible(!lines.isEmpty());
}

void FileImportPage::preview()
{
    const Module m = module();
    const ModuleImportNames &imp = ImportDescriptions::of(m);
    const QVector<int> mapping = currentMapping();
    // Tells whether any column maps to a field whose import source is source. Target indexes
    // outside imp.columns are ignored.
    auto mapped = [&mapping, &imp](ImportSource source) {
        for (int target : mapping)
            if (target >= 0 && target < imp.columns.size() && imp.columns.at(target).source == source)
                return true;
        return false;
    };
    const QStringList titles = Importer(m_app).titles(m);
    // The clash label is refreshed first, so the message below repeats exactly what the page
    // shows.
    mappingChanged();
    if (!FileMapping::clashes(mapping).isEmpty()) {
        m_ui.showMessage(m_controls.clash->text());
        return;
    }
    // Field index 1 must be mapped, and the message names that field by its title.
    if (!mapping.contains(1)) {
        m_ui.showMessage(m_app.L(QStringLiteral("Import_map_name_first")) + QLatin1Char(' ') + titles.value(1));
        return;
    }
    // A negative picker key counts as 0, which means no location chosen. The location then has to
    // come from a mapped column.
    const int locationId = std::max(0, m_controls.location->KeyValue());
    if (locationId == 0 && !mapped(ImportSource::Location)) {
        m_ui.showMessage(m_app.L(QStringLiteral("Import_map_location_first")));
        return;
    }
    // The species is checked only for modules with a species parameter; for the rest it is passed
    // as 0.
    const int speciesId = imp.speciesParameter ? std::max(0, m_controls.species->KeyValue()) : 0;
    if (imp.speciesParameter && speciesId == 0 && !mapped(ImportSource::Species)) {
        m_ui.showMessage(m_app.L(QStringLiteral("Import_map_species_first")));
        return;
    }
    emit previewRequested(m, FileMapping::request(m, m_table, mapping, locationId, speciesId));
}
