#include "import/widgets/ImportWizard.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "import/ImportRows.h"
#include "import/widgets/ImportPreviewModel.h"
#include "records/widgets/PakComp.h"
#include "records/widgets/Pickers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const char *const kOrdinals[] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth"};

QLabel *addText(QWidget *page, const QString &text, bool heading = false)
{
    auto *label = new QLabel(text, page);
    label->setWordWrap(true);
    if (heading) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(font.pointSize() + 2);
        label->setFont(font);
    }
    page->layout()->addWidget(label);
    return label;
}

// The busy cursor for as long as a step runs, however it ends.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { end(); }
    void end()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

} // namespace

ImportWizard::ImportWizard(AppContext &app, UserInterface &ui, Module module, QStackedWidget *wizard,
                           QWidget *intro, QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_module(module), m_desc(ModuleCatalog::module(module).import),
      m_wizard(wizard)
{
    m_controls.intro = intro;
    buildIntro();
    if (m_desc.speciesParameter)
        buildSpeciesPage();
    buildLocationPage();
    buildFirstPage();
    for (int i = 0; i < m_desc.fieldPages.size(); ++i)
        buildFieldPage(i, m_desc.fieldPages.at(i));
    buildPreparedAndPreview();
    showIntro();
}

ImportWizard::~ImportWizard() = default;

QString ImportWizard::pageName(int ordinal) const
{
    return QStringLiteral("ImportPage%1%2").arg(QLatin1String(kOrdinals[ordinal]), QLatin1String(m_desc.suffix));
}

QWidget *ImportWizard::addPage(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 20);
    m_wizard->addWidget(page);
    return page;
}

QPushButton *ImportWizard::addButton(QWidget *page, const QString &name, const QString &caption)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *button = new QPushButton(caption, page);
    button->setObjectName(name);
    row->addWidget(button);
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    return button;
}

QPlainTextEdit *ImportWizard::box(const QString &parameter) const
{
    return m_boxes.value(parameter.toLower());
}

QLabel *ImportWizard::boxTitle(const QString &parameter) const
{
    return m_boxTitles.value(parameter.toLower());
}

void ImportWizard::buildIntro()
{
    QWidget *page = m_controls.intro;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 20);
    addText(page, QStringLiteral("In order to import data, you need to prepare a Excel sheet with the data you want "
                                 "to import."));
    addText(page, QStringLiteral("You will be asked to copy the content column-by-column from Exel and paste into "
                                 "Cryoledger."));
    addText(page, QLatin1String(m_desc.optionalText));
    addText(page, QLatin1String(m_desc.atLeastText));
    layout->addStretch();
    m_controls.begin = addButton(page, QStringLiteral("ImportBeginButton%1").arg(QLatin1String(m_desc.suffix)),
                                 QStringLiteral("Begin"));
    connect(m_controls.begin, &QPushButton::clicked, this, &ImportWizard::Begin);
}

void ImportWizard::buildSpeciesPage()
{
    QWidget *page = addPage(QStringLiteral("ImportPageSpecies"));
    m_controls.speciesPage = page;
    QLabel *question = addText(page, QStringLiteral("Select the species you are importing into Cryoledger."));
    m_controls.species = new TCodedComboBox(page);
    m_controls.species->setObjectName(QStringLiteral("SpeciesImportCB"));
    m_controls.species->setAccessibleName(question->text());
    question->setBuddy(m_controls.species);
    page->layout()->addWidget(m_controls.species);
    m_controls.speciesLabel = addText(page, QString());
    m_controls.speciesLabel->setObjectName(QStringLiteral("SpeciesSelectImportLabel"));
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
    m_controls.speciesNext = addButton(page, QStringLiteral("ImportSpeciesNextButton"), QStringLiteral("Next"));
    m_controls.speciesNext->setEnabled(false);
    connect(m_controls.species, &TCodedComboBox::OnChange, this, &ImportWizard::speciesChosen);
    connect(m_controls.speciesNext, &QPushButton::clicked, this, [this] {
        Pickers::PopulateLocationsCB(m_app, m_controls.location);
        m_controls.locationNext->setEnabled(false);
        m_locationId = 0;
        m_wizard->setCurrentWidget(m_controls.locationPage);
    });
}

void ImportWizard::buildLocationPage()
{
    const QString suffix = QLatin1String(m_desc.suffix);
    QWidget *page = addPage(QStringLiteral("ImportPageLocation%1").arg(suffix));
    m_controls.locationPage = page;
    QLabel *question = addText(page, QLatin1String(m_desc.locationQuestion));
    m_controls.location = new TCodedComboBox(page);
    m_controls.location->setObjectName(QStringLiteral("LocationImportCB%1").arg(suffix));
    m_controls.location->setAccessibleName(question->text());
    question->setBuddy(m_controls.location);
    page->layout()->addWidget(m_controls.location);
    m_controls.locationLabel = addText(page, QString());
    m_controls.locationLabel->setObjectName(QStringLiteral("LocationSelectImportLabel%1").arg(suffix));
    m_controls.locationLabel->setVisible(m_desc.locationLabelShown);
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
    m_controls.locationNext =
        addButton(page, QStringLiteral("ImportLocationNextButton%1").arg(suffix), QStringLiteral("Next"));
    m_controls.locationNext->setEnabled(false);
    connect(m_controls.location, &TCodedComboBox::OnChange, this, &ImportWizard::locationChosen);
    connect(m_controls.locationNext, &QPushButton::clicked, this,
            [this] { m_wizard->setCurrentWidget(m_controls.firstPage); });
}

QWidget *ImportWizard::addBox(QWidget *page, const ImportColumn &column)
{
    auto *cell = new QWidget(page);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QLatin1String(column.caption), cell);
    title->setWordWrap(true);
    auto *edit = new QPlainTextEdit(cell);
    edit->setObjectName(QLatin1String(column.box));
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setAccessibleName(QLatin1String(column.caption));
    title->setBuddy(edit);
    layout->addWidget(title);
    layout->addWidget(edit, 1);
    m_boxes.insert(QString::fromLatin1(column.parameter).toLower(), edit);
    m_boxTitles.insert(QString::fromLatin1(column.parameter).toLower(), title);
    return cell;
}

void ImportWizard::buildFirstPage()
{
    QWidget *page = addPage(pageName(0));
    m_controls.firstPage = page;
    addText(page, QStringLiteral("Mandatory"), true);
    auto *row = new QHBoxLayout;
    QWidget *number = addBox(page, m_desc.columns.at(0));
    auto *automatic = new QLabel(QStringLiteral("Automatically added"), number);
    automatic->setObjectName(QStringLiteral("AutomaticallyAddedLabel%1").arg(QLatin1String(m_desc.suffix)));
    number->layout()->addWidget(automatic);
    row->addWidget(number);
    row->addWidget(addBox(page, m_desc.columns.at(1)));
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row, 1);
    m_controls.firstNext = addButton(page, pageName(0) + QLatin1String("Next"), QStringLiteral("Next"));
    m_controls.firstNext->setEnabled(m_desc.firstNextStartsEnabled);
    connect(box(QLatin1String(m_desc.columns.at(1).parameter)), &QPlainTextEdit::textChanged, this,
            &ImportWizard::updateFirstNext);
    connect(m_controls.firstNext, &QPushButton::clicked, this, &ImportWizard::firstNext);
}

void ImportWizard::buildFieldPage(int index, const QStringList &parameters)
{
    QWidget *page = addPage(pageName(index + 1));
    m_controls.fieldPages << page;
    addText(page, QStringLiteral("Optional"), true);
    addText(page, QStringLiteral("Copy fields below from Excel and paste into respective column."));
    auto *row = new QHBoxLayout;
    for (const QString &parameter : parameters) {
        for (const ImportColumn &c : m_desc.columns) {
            if (c.source == ImportSource::Box && parameter == QLatin1String(c.parameter))
                row->addWidget(addBox(page, c));
        }
    }
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row, 1);
    QPushButton *next = addButton(page, pageName(index + 1) + QLatin1String("Next"), QStringLiteral("Next"));
    m_controls.fieldNext << next;
    connect(next, &QPushButton::clicked, this, [this, page] {
        m_wizard->setCurrentIndex(m_wizard->indexOf(page) + 1);
    });
}

void ImportWizard::buildPreparedAndPreview()
{
    const int ordinal = int(m_desc.fieldPages.size()) + 1;
    QWidget *prepared = addPage(pageName(ordinal));
    m_controls.preparedPage = prepared;
    addText(prepared, QStringLiteral("All data is prepared to be imported."));
    addText(prepared, QStringLiteral("Please click \"Preview\" to continue."));
    static_cast<QVBoxLayout *>(prepared->layout())->addStretch();
    m_controls.preview = addButton(prepared, pageName(ordinal) + QLatin1String("Preview"), QStringLiteral("Preview"));
    connect(m_controls.preview, &QPushButton::clicked, this, [this] {
        BuildGridImport();
        m_wizard->setCurrentWidget(m_controls.previewPage);
    });

    QWidget *page = addPage(pageName(ordinal + 1));
    m_controls.previewPage = page;
    addText(page, QStringLiteral("This view represent how the data will be presented."));
    QLabel *hint = addText(page, QStringLiteral("Click \"Import\" to complete or \"Cancel\" to go back."));
    auto *grid = new QTableView(page);
    grid->setObjectName(QStringLiteral("%1gridIMPORT").arg(QLatin1String(ModuleCatalog::module(m_module).prefix)));
    m_model = new ImportPreviewModel(grid);
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setDefaultSectionSize(100);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setAccessibleName(QStringLiteral("Preview"));
    hint->setBuddy(grid);
    page->layout()->addWidget(grid);
    m_controls.grid = grid;
    m_controls.progress = new QProgressBar(page);
    m_controls.progress->setObjectName(QLatin1String(m_desc.progressBar));
    m_controls.progress->setAccessibleName(QStringLiteral("Import progress"));
    m_controls.progress->hide();
    page->layout()->addWidget(m_controls.progress);
    auto *row = new QHBoxLayout;
    row->addStretch();
    const QString suffix = QLatin1String(m_desc.suffix);
    m_controls.import = new QPushButton(QStringLiteral("Import"), page);
    m_controls.import->setObjectName(QStringLiteral("ImportButton%1").arg(suffix));
    m_controls.cancel = new QPushButton(QStringLiteral("Cancel"), page);
    m_controls.cancel->setObjectName(QStringLiteral("ImportCancelButton%1").arg(suffix));
    row->addWidget(m_controls.import);
    row->addWidget(m_controls.cancel);
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    connect(m_controls.import, &QPushButton::clicked, this, &ImportWizard::Import);
    connect(m_controls.cancel, &QPushButton::clicked, this, &ImportWizard::cancel);
}

void ImportWizard::showIntro()
{
    m_wizard->setCurrentWidget(m_controls.intro);
}

void ImportWizard::Begin()
{
    if (!m_app.CanWrite()) {
        m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
        return;
    }
    m_fileRequest.reset();
    if (m_controls.speciesPage) {
        Pickers::PopulateSpeciesCB(m_app, m_controls.species, Pickers::NoSpecies::None);
        m_controls.speciesNext->setEnabled(false);
        m_speciesId = 0;
        m_wizard->setCurrentWidget(m_controls.speciesPage);
        return;
    }
    Pickers::PopulateLocationsCB(m_app, m_controls.location);
    m_controls.locationNext->setEnabled(false);
    m_locationId = 0;
    m_wizard->setCurrentWidget(m_controls.locationPage);
}

void ImportWizard::speciesChosen()
{
    const int key = m_controls.species->KeyValue();
    if (key > 0) {
        m_speciesId = key;
        m_controls.speciesLabel->setText(QStringLiteral("You have selected %1, please click \"Next\"")
                                             .arg(m_controls.species->currentText()));
        m_controls.speciesNext->setEnabled(true);
        return;
    }
    m_speciesId = 0;
    m_controls.speciesNext->setEnabled(false);
    m_ui.showMessage(m_app.L(QStringLiteral("No_species_selected")));
    m_controls.speciesLabel->setText(QStringLiteral("No species selected."));
}

void ImportWizard::locationChosen()
{
    const int key = m_controls.location->KeyValue();
    if (key > 0) {
        m_locationId = key;
        m_controls.locationLabel->setText(QStringLiteral("The items are stored in %1, please click \"Next\"")
                                              .arg(m_controls.location->currentText()));
        m_controls.locationNext->setEnabled(true);
        return;
    }
    m_locationId = 0;
    m_controls.locationNext->setEnabled(false);
    m_ui.showMessage(m_app.L(QStringLiteral("Register_or_select_where_the_items_are_stored")));
    m_controls.locationLabel->setText(QStringLiteral("No storage selected."));
}

void ImportWizard::updateFirstNext()
{
    const QString names = box(QLatin1String(m_desc.columns.at(1).parameter))->toPlainText();
    m_controls.firstNext->setEnabled(!ImportRows::lines(names).isEmpty());
}

void ImportWizard::firstNext()
{
    BusyCursor busy;
    QPlainTextEdit *numbers = box(QLatin1String(m_desc.columns.at(0).parameter));
    const QString names = box(QLatin1String(m_desc.columns.at(1).parameter))->toPlainText();
    const QString filled = ImportRows::filledNumbers(numbers->toPlainText(), names);
    if (filled != numbers->toPlainText())
        numbers->setPlainText(filled);
    m_wizard->setCurrentIndex(m_wizard->indexOf(m_controls.firstPage) + 1);
}

ImportRequest ImportWizard::boxesRequest() const
{
    QHash<QString, QString> texts;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        texts.insert(it.key(), it.value()->toPlainText());
    return Importer::fromBoxes(m_module, texts, m_locationId, m_speciesId);
}

void ImportWizard::setTitles()
{
    Importer importer(m_app);
    const QStringList titles = importer.titles(m_module);
    for (int i = 0; i < m_desc.columns.size(); ++i) {
        const ImportColumn &c = m_desc.columns.at(i);
        if (c.source != ImportSource::Box || titles.at(i).isEmpty())
            continue;
        QLabel *label = boxTitle(QLatin1String(c.parameter));
        label->setText(titles.at(i));
        box(QLatin1String(c.parameter))->setAccessibleName(titles.at(i));
    }
}

void ImportWizard::fillPreview(const ImportRequest &request)
{
    BusyCursor busy;
    Importer importer(m_app);
    try {
        m_model->setRows(importer.titles(m_module), importer.preview(request));
    } catch (const CryoError &e) {
        busy.end();
        m_ui.showError(e.message());
    }
}

void ImportWizard::BuildGridImport()
{
    setTitles();
    fillPreview(boxesRequest());
}

void ImportWizard::showPreviewOf(const ImportRequest &request)
{
    setTitles();
    m_fileRequest = request;
    m_speciesId = request.speciesId;
    m_locationId = request.locationId;
    fillPreview(request);
    m_wizard->setCurrentWidget(m_controls.previewPage);
}

void ImportWizard::cancel()
{
    if (m_fileRequest) {
        m_fileRequest.reset();
        showIntro();
        emit fileImportCancelled();
        return;
    }
    showIntro();
}

void ImportWizard::Import()
{
    if (!m_app.CanWrite()) {
        m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
        return;
    }
    const ImportRequest request = m_fileRequest ? *m_fileRequest : boxesRequest();
    const int rows = Importer::rowCount(request);
    BusyCursor busy;
    QProgressBar *bar = m_controls.progress;
    bar->setRange(0, rows);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("%v / %m ") + m_app.L(QStringLiteral("Import_rows")));
    bar->show();
    // Repainted about a hundred times however many rows there are.
    const int step = std::max(1, rows / 100);
    Importer::Outcome outcome;
    try {
        outcome = Importer(m_app).run(request, [bar, step](int done, int total) {
            if (done % step != 0 && done != total)
                return;
            bar->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const ImportError &e) {
        bar->hide();
        busy.end();
        QString where = m_app.L(QStringLiteral("Import_line")) + QLatin1Char(' ') + QString::number(e.line());
        if (!e.field().isEmpty())
            where += QStringLiteral(", ") + e.field();
        m_ui.showError(m_app.L(QStringLiteral("Import_failed")) + QLatin1Char('\n') + where + QStringLiteral(": ")
                       + e.reason());
        return;
    } catch (const CryoError &e) {
        bar->hide();
        busy.end();
        m_ui.showError(e.message());
        return;
    }
    bar->hide();
    if (m_fileRequest) {
        // The file's rows are in; the preview must not offer them again.
        m_fileRequest.reset();
        showIntro();
    }
    m_app.DMod.moduleDataset(int(m_module)).last();
    emit imported(m_module);
    busy.end();
    if (!outcome.warning.isEmpty())
        m_ui.showMessage(m_app.L(QStringLiteral("Saved_but")) + QLatin1Char(' ') + outcome.warning);
    m_ui.showMessage(m_app.L(QStringLiteral("Import_complete")));
}
