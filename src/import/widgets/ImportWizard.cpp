/*
 * Builds and drives one module's import wizard in a page stack: an intro, an optional species
 * page, a location page, a page for the required number and name boxes, the optional field pages,
 * a prepared page and the preview page with its checks and import button. The constructor builds
 * every page once, in stack order, so Next buttons can simply advance the stack index. Box text
 * becomes an ImportRequest that is previewed and checked. A file import instead hands a ready
 * request to showPreviewOf, which is kept in m_fileRequest until import or cancel. Import reuses
 * the preview's checks and long-cell choices, runs the Importer with a progress bar and reports
 * the outcome.
 */
#include "import/widgets/ImportWizard.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "import/ImportRows.h"
#include "import/widgets/ImportPreviewModel.h"
#include "base/widgets/PakComp.h"
#include "context/widgets/Pickers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Ordinal words used in page and button object names, by page position; index 0 is the required
// page.
const char *const kOrdinals[] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth"};

// Appends a wrapping label to a page whose layout is already set; a heading is bold and two points
// larger.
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
        // end() may run before the destructor, for instance before an error box. The flag keeps
        // the destructor from restoring a second time, which would pop an override cursor set
        // elsewhere.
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
    : QObject(parent), m_app(app), m_ui(ui), m_module(module), m_desc(ImportDescriptions::of(module)),
      m_wizard(wizard)
{
    // The intro is a page the caller supplies and places; it gets its layout here. Every other
    // page is appended to the stack in the order it is built, which is the order the wizard walks
    // them.
    m_controls.intro = intro;
    buildIntro();
    // Only modules whose description asks for a species get that page; Begin checks speciesPage to
    // decide where to start.
    if (m_desc.speciesParameter)
        buildSpeciesPage();
    buildLocationPage();
    buildFirstPage();
    // Field page i gets ordinal i + 1, after the required page at ordinal 0.
    for (int i = 0; i < m_desc.fieldPages.size(); ++i)
        buildFieldPage(i, m_desc.fieldPages.at(i));
    buildPreparedAndPreview();
    // Titles come from the Importer's current field titles and are set again on each Begin and
    // preview, so renamed fields show their new names.
    setTitles();
    showIntro();
}

ImportWizard::~ImportWizard() = default;

// Shorthand for the app's translation of an ASCII key.
QString ImportWizard::L(const char *key) const
{
    return m_app.L(QLatin1String(key));
}

QString ImportWizard::pageName(int ordinal) const
{
    // Ordinal 0 gives ImportPageFirst followed by the module's suffix; the preview page uses the
    // highest ordinal.
    return QStringLiteral("ImportPage%1%2").arg(QLatin1String(kOrdinals[ordinal]), QLatin1String(m_desc.suffix));
}

QWidget *ImportWizard::addPage(const QString &name)
{
    // Created without a parent; adding it to the stack reparents it, so the stack owns it.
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
    // The page's layout is the QVBoxLayout set by addPage or buildIntro, which is what makes this
    // cast hold.
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    return button;
}

QPlainTextEdit *ImportWizard::box(const QString &parameter) const
{
    // Boxes are stored under their lower-cased parameter, so lookups ignore case; an unknown
    // parameter gives null.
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
    addText(page, L("import_intro_prepare"));
    addText(page, L("import_intro_copy"));
    m_optionalNote = addText(page, QString());
    m_requiredNote = addText(page, QString());
    layout->addStretch();
    m_controls.begin = addButton(page, QStringLiteral("ImportBeginButton%1").arg(QLatin1String(m_desc.suffix)),
                                 L("import_begin"));
    connect(m_controls.begin, &QPushButton::clicked, this, &ImportWizard::Begin);
}

void ImportWizard::buildSpeciesPage()
{
    QWidget *page = addPage(QStringLiteral("ImportPageSpecies"));
    m_controls.speciesPage = page;
    QLabel *question = addText(page, L("import_species_question"));
    // The question label becomes the combo's buddy and supplies its accessible name.
    m_controls.species = new TCodedComboBox(page);
    m_controls.species->setObjectName(QStringLiteral("SpeciesImportCB"));
    m_controls.species->setAccessibleName(question->text());
    question->setBuddy(m_controls.species);
    page->layout()->addWidget(m_controls.species);
    m_controls.speciesLabel = addText(page, QString());
    m_controls.speciesLabel->setObjectName(QStringLiteral("SpeciesSelectImportLabel"));
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
    m_controls.speciesNext = addButton(page, QStringLiteral("ImportSpeciesNextButton"), L("wizard_next"));
    // Next stays off until speciesChosen sees a real key.
    m_controls.speciesNext->setEnabled(false);
    connect(m_controls.species, &TCodedComboBox::OnChange, this, &ImportWizard::speciesChosen);
    // Moving on reloads the location list and forgets any earlier location, so a choice from an
    // earlier run can't carry over.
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
    QLabel *question = addText(page, L("import_location_question"));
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
        addButton(page, QStringLiteral("ImportLocationNextButton%1").arg(suffix), L("wizard_next"));
    m_controls.locationNext->setEnabled(false);
    connect(m_controls.location, &TCodedComboBox::OnChange, this, &ImportWizard::locationChosen);
    connect(m_controls.locationNext, &QPushButton::clicked, this,
            [this] { m_wizard->setCurrentWidget(m_controls.firstPage); });
}

// Builds a titled box for one column and stores both the box and its title under the lower-cased
// parameter. box(), boxTitle(), boxesRequest and boxCountsDiffer all find them this way.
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
    addText(page, L("import_required_heading"), true);
    auto *row = new QHBoxLayout;
    // Columns 0 and 1 of the description are the number and name boxes; the number box also
    // carries the note that numbers are added.
    QWidget *number = addBox(page, m_desc.columns.at(0));
    auto *automatic = new QLabel(L("import_number_added"), number);
    automatic->setWordWrap(true);
    automatic->setObjectName(QStringLiteral("AutomaticallyAddedLabel%1").arg(QLatin1String(m_desc.suffix)));
    number->layout()->addWidget(automatic);
    row->addWidget(number);
    row->addWidget(addBox(page, m_desc.columns.at(1)));
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row, 1);
    m_controls.firstNext = addButton(page, pageName(0) + QLatin1String("Next"), L("wizard_next"));
    // Whether Next starts enabled comes from the module description; after that it follows the
    // name box.
    m_controls.firstNext->setEnabled(m_desc.firstNextStartsEnabled);
    // Only the name box drives Next: names are required, while firstNext fills in the numbers.
    connect(box(QLatin1String(m_desc.columns.at(1).parameter)), &QPlainTextEdit::textChanged, this,
            &ImportWizard::updateFirstNext);
    connect(m_controls.firstNext, &QPushButton::clicked, this, &ImportWizard::firstNext);
}

void ImportWizard::buildFieldPage(int index, const QStringList &parameters)
{
    QWidget *page = addPage(pageName(index + 1));
    m_controls.fieldPages << page;
    addText(page, L("import_optional_heading"), true);
    addText(page, L("import_copy_fields"));
    auto *row = new QHBoxLayout;
    // Boxes follow the order of the page's parameter list rather than the columns' order; a
    // parameter with no Box column adds nothing.
    for (const QString &parameter : parameters) {
        for (const ImportColumn &c : m_desc.columns) {
            if (c.source == ImportSource::Box && parameter == QLatin1String(c.parameter))
                row->addWidget(addBox(page, c));
        }
    }
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row, 1);
    QPushButton *next = addButton(page, pageName(index + 1) + QLatin1String("Next"), L("wizard_next"));
    m_controls.fieldNext << next;
    connect(next, &QPushButton::clicked, this, [this, page] {
        // Index + 1 is the next page because pages were appended in order; the last field page
        // leads to the prepared page.
        m_wizard->setCurrentIndex(m_wizard->indexOf(page) + 1);
    });
}

void ImportWizard::buildPreparedAndPreview()
{
    // With two field pages, for instance, the prepared page is ordinal 3 (Fourth) and the preview
    // is ordinal 4 (Fifth).
    const int ordinal = int(m_desc.fieldPages.size()) + 1;
    QWidget *prepared = addPage(pageName(ordinal));
    m_controls.preparedPage = prepared;
    addText(prepared, L("import_prepared"));
    addText(prepared, L("import_click_preview").arg(L("import_preview")));
    static_cast<QVBoxLayout *>(prepared->layout())->addStretch();
    m_controls.preview = addButton(prepared, pageName(ordinal) + QLatin1String("Preview"), L("import_preview"));
    // The preview from boxes is rebuilt on every click, so edits made since the last preview are
    // picked up.
    connect(m_controls.preview, &QPushButton::clicked, this, [this] {
        BuildGridImport();
        m_wizard->setCurrentWidget(m_controls.previewPage);
    });

    QWidget *page = addPage(pageName(ordinal + 1));
    m_controls.previewPage = page;
    addText(page, L("import_preview_note"));
    QLabel *hint = addText(page, L("import_preview_hint").arg(L("import"), L("Cancel")));
    auto *grid = new QTableView(page);
    grid->setObjectName(QStringLiteral("%1gridIMPORT").arg(QLatin1String(ModuleCatalog::module(m_module).prefix)));
    // Parented to the grid, so the model lives and dies with it.
    m_model = new ImportPreviewModel(grid);
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setDefaultSectionSize(100);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setAccessibleName(L("import_preview"));
    hint->setBuddy(grid);

    m_controls.countsDiffer = addText(page, QString());
    m_controls.countsDiffer->setObjectName(QStringLiteral("ImportCountsDifferLabel%1").arg(QLatin1String(m_desc.suffix)));
    m_controls.countsDiffer->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_controls.countsDiffer->hide();
    m_controls.longCellsArea = new QWidget(page);
    m_controls.longCellsArea->setObjectName(QStringLiteral("ImportLongCells%1").arg(QLatin1String(m_desc.suffix)));
    // Holds one label and one choice per too-long field; showChecks rebuilds it on each preview.
    m_longCellsGrid = new QGridLayout(m_controls.longCellsArea);
    m_longCellsGrid->setContentsMargins(0, 0, 0, 0);
    m_controls.longCellsArea->hide();
    page->layout()->addWidget(m_controls.longCellsArea);
    m_controls.missingNames = addText(page, QString());
    m_controls.missingNames->setObjectName(QStringLiteral("ImportMissingNamesLabel%1").arg(QLatin1String(m_desc.suffix)));
    m_controls.missingNames->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_controls.missingNames->hide();
    // Shown only when the checks find missing locations or species.
    m_controls.addMissingNames = new QCheckBox(m_app.L(QStringLiteral("Import_add_missing_names")), page);
    m_controls.addMissingNames->setObjectName(QStringLiteral("ImportAddMissingNames%1").arg(QLatin1String(m_desc.suffix)));
    m_controls.addMissingNames->hide();
    page->layout()->addWidget(m_controls.addMissingNames);

    // Added after the check widgets, so the notes and choices appear above the grid.
    page->layout()->addWidget(grid);
    m_controls.grid = grid;
    m_controls.progress = new QProgressBar(page);
    m_controls.progress->setObjectName(QLatin1String(m_desc.progressBar));
    m_controls.progress->setAccessibleName(L("import_progress"));
    m_controls.progress->hide();
    page->layout()->addWidget(m_controls.progress);
    auto *row = new QHBoxLayout;
    m_controls.recordCount = new QLabel(page);
    m_controls.recordCount->setObjectName(QStringLiteral("ImportRecordCount%1").arg(QLatin1String(m_desc.suffix)));
    row->addWidget(m_controls.recordCount);
    row->addStretch();
    const QString suffix = QLatin1String(m_desc.suffix);
    m_controls.import = new QPushButton(L("import"), page);
    m_controls.import->setObjectName(QStringLiteral("ImportButton%1").arg(suffix));
    m_controls.cancel = new QPushButton(L("Cancel"), page);
    m_controls.cancel->setObjectName(QStringLiteral("ImportCancelButton%1").arg(suffix));
    m_controls.import->setDefault(true);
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
    // Users without write rights stop here, before any picker is filled.
    if (!m_app.CanWrite()) {
        m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
        return;
    }
    // Starting over clears any file request, so Import reads the boxes again; titles are refreshed
    // and the species or location choice is reset, so Next waits for a new pick.
    m_fileRequest.reset();
    setTitles();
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
    // A key above zero is a real entry; anything else clears the choice, keeps Next off and tells
    // the user why.
    const int key = m_controls.species->KeyValue();
    if (key > 0) {
        m_speciesId = key;
        m_controls.speciesLabel->setText(
            L("import_species_chosen").arg(m_controls.species->currentText(), m_controls.speciesNext->text()));
        m_controls.speciesNext->setEnabled(true);
        return;
    }
    m_speciesId = 0;
    m_controls.speciesNext->setEnabled(false);
    m_ui.showMessage(m_app.L(QStringLiteral("No_species_selected")));
    m_controls.speciesLabel->setText(L("No_species_selected"));
}

void ImportWizard::locationChosen()
{
    const int key = m_controls.location->KeyValue();
    if (key > 0) {
        m_locationId = key;
        m_controls.locationLabel->setText(
            L("import_location_chosen").arg(m_controls.location->currentText(), m_controls.locationNext->text()));
        m_controls.locationNext->setEnabled(true);
        return;
    }
    m_locationId = 0;
    m_controls.locationNext->setEnabled(false);
    m_ui.showMessage(m_app.L(QStringLiteral("Register_or_select_where_the_items_are_stored")));
    m_controls.locationLabel->setText(L("import_no_location"));
}

void ImportWizard::updateFirstNext()
{
    const QString names = box(QLatin1String(m_desc.columns.at(1).parameter))->toPlainText();
    // Next is on only while the name box yields at least one line by ImportRows::lines.
    m_controls.firstNext->setEnabled(!ImportRows::lines(names).isEmpty());
}

void ImportWizard::firstNext()
{
    BusyCursor busy;
    QPlainTextEdit *numbers = box(QLatin1String(m_desc.columns.at(0).parameter));
    const QString names = box(QLatin1String(m_desc.columns.at(1).parameter))->toPlainText();
    // Numbers are filled in against the names; the busy cursor covers this for long lists.
    const QString filled = ImportRows::filledNumbers(numbers->toPlainText(), names);
    // The box is rewritten only on change, since setPlainText clears its undo history.
    if (filled != numbers->toPlainText())
        numbers->setPlainText(filled);
    // Goes to the page after the required one: the first field page or, with none, the prepared
    // page.
    m_wizard->setCurrentIndex(m_wizard->indexOf(m_controls.firstPage) + 1);
}

ImportRequest ImportWizard::boxesRequest() const
{
    QHash<QString, QString> texts;
    // Keys are the lower-cased parameters as stored by addBox; each box's full text goes to
    // Importer::fromBoxes with the chosen location and species.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        texts.insert(it.key(), it.value()->toPlainText());
    return Importer::fromBoxes(m_module, texts, m_locationId, m_speciesId);
}

void ImportWizard::setTitles()
{
    // A field title may be blank; the column's built-in caption stands in for it.
    Importer importer(m_app);
    const QStringList titles = importer.titles(m_module);
    auto title = [&](int i) {
        return titles.at(i).isEmpty() ? QString::fromLatin1(m_desc.columns.at(i).caption) : titles.at(i);
    };
    // The first two boxes are the required ones: number and name.
    for (int i = 0; i < m_desc.columns.size(); ++i) {
        const ImportColumn &c = m_desc.columns.at(i);
        if (c.source != ImportSource::Box)
            continue;
        const QString name = title(i);
        QLabel *label = boxTitle(QLatin1String(c.parameter));
        // The two required boxes get the paste instructions around their titles; the others show
        // the bare title.
        if (i < 2)
            label->setText(L(i == 0 ? "import_paste_left" : "import_paste_right").arg(name));
        else
            label->setText(name);
        // Screen readers hear the same title the label shows.
        box(QLatin1String(c.parameter))->setAccessibleName(name);
    }
    m_optionalNote->setText(L("import_optional_fields").arg(title(0), title(1)));
    m_requiredNote->setText(L("import_required_fields").arg(title(0), title(1)));
}

void ImportWizard::fillPreview(const ImportRequest &request)
{
    // On a CryoError the cursor goes back before the error box, and the model and checks keep
    // whatever the steps before the failure set.
    BusyCursor busy;
    Importer importer(m_app);
    try {
        const QVector<QStringList> rows = importer.preview(request);
        m_model->setRows(importer.previewTitles(request), rows);
        // File requests carry the file's own row numbers, so the grid shows those instead of
        // counts; value(r) gives 0 for rows past the list.
        if (!request.fileRows.isEmpty()) {
            QStringList names;
            names.reserve(rows.size());
            for (int r = 0; r < rows.size(); ++r)
                names << QString::number(request.fileRows.value(r));
            m_model->setRowNames(names);
        }
        // Kept for Import, which matches the user's long-cell choices against these results.
        m_check = importer.check(request);
        showChecks(request, m_check);
    } catch (const CryoError &e) {
        busy.end();
        m_ui.showError(e.message());
    }
}

QString ImportWizard::boxCountsDiffer() const
{
    // Only boxes can differ in length; a file's rows come already paired.
    if (m_fileRequest)
        return QString();
    QStringList counts;
    QSet<int> sizes;
    const QStringList titles = Importer(m_app).titles(m_module);
    for (int i = 0; i < m_desc.columns.size(); ++i) {
        const ImportColumn &c = m_desc.columns.at(i);
        if (c.source != ImportSource::Box)
            continue;
        // Empty boxes are optional fields left out and don't count.
        const int n = int(ImportRows::lines(box(QLatin1String(c.parameter))->toPlainText()).size());
        if (n == 0)
            continue;
        sizes.insert(n);
        counts << QStringLiteral("%1: %2").arg(titles.value(i)).arg(n);
    }
    // Two or more distinct non-zero line counts mean the boxes disagree; for example, 10 numbers
    // and 9 names give sizes {10, 9} and a warning listing both counts.
    if (sizes.size() < 2)
        return QString();
    return m_app.L(QStringLiteral("Import_counts_differ")) + QLatin1Char(' ') + counts.join(QStringLiteral(", "));
}

void ImportWizard::showChecks(const ImportRequest &request, const ImportCheck &check)
{
    const QString differ = boxCountsDiffer();
    m_controls.countsDiffer->setText(differ);
    m_controls.countsDiffer->setVisible(!differ.isEmpty());

    // Every cell too long for its field marked, and a choice per field.
    QHash<QPair<int, int>, QString> marks;
    // Each label and choice from the previous preview is taken out of the grid and deleted, along
    // with its layout item.
    while (QLayoutItem *item = m_longCellsGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_controls.longCells.clear();
    // Row i of the choices pairs with tooLong[i] of this check; Import depends on that pairing
    // when it looks up each field's choice.
    for (int i = 0; i < check.tooLong.size(); ++i) {
        const ImportCheck::TooLong &t = check.tooLong.at(i);
        const QString tip = importText(m_app, QStringLiteral("Import_cell_too_long")).arg(t.limit);
        // Every too-long cell in the field gets the field's limit as its tip.
        for (int r : t.rows)
            marks.insert({r, t.column}, tip);
        const QString text = importText(m_app, QStringLiteral("Import_long_cells")).arg(t.title).arg(t.rows.size()).arg(t.limit);
        auto *label = new QLabel(text, m_controls.longCellsArea);
        label->setWordWrap(true);
        auto *choice = new QComboBox(m_controls.longCellsArea);
        choice->setObjectName(QStringLiteral("ImportLongCells_%1").arg(t.parameter));
        // The first entry carries -1, so Import can tell that no choice was made.
        choice->addItem(m_app.L(QStringLiteral("Import_long_choose")), -1);
        choice->addItem(importText(m_app, QStringLiteral("Import_long_cut")).arg(t.limit), int(LongCells::Cut));
        choice->addItem(m_app.L(QStringLiteral("Import_long_leave_out")), int(LongCells::LeaveOut));
        choice->setAccessibleName(text);
        label->setBuddy(choice);
        m_longCellsGrid->addWidget(label, i, 0);
        m_longCellsGrid->addWidget(choice, i, 1);
        m_controls.longCells << choice;
    }
    m_longCellsGrid->setColumnStretch(0, 1);
    m_controls.longCellsArea->setVisible(!check.tooLong.isEmpty());
    m_model->setMarks(marks);

    QStringList missing;
    if (!check.missingLocations.isEmpty())
        missing << importText(m_app, QStringLiteral("Import_missing_locations")).arg(check.missingLocations.size())
                       + QLatin1Char(' ') + check.missingLocations.join(QStringLiteral(", "));
    if (!check.missingSpecies.isEmpty())
        missing << importText(m_app, QStringLiteral("Import_missing_species")).arg(check.missingSpecies.size())
                       + QLatin1Char(' ') + check.missingSpecies.join(QStringLiteral(", "));
    // Only missing locations and species can be added by the import, so only they bring up the
    // checkbox.
    const bool namesMissing = !missing.isEmpty();
    // Boxes are not made by the import: their parent and size are the lab's to choose.
    if (!check.unknownBoxes.isEmpty())
        missing << importText(m_app, QStringLiteral("Import_unknown_boxes")).arg(check.unknownBoxes.size())
                       + QLatin1Char(' ') + check.unknownBoxes.join(QStringLiteral(", "));
    if (!check.placeProblems.isEmpty()) {
        Importer importer(m_app);
        // At most ten place problems are listed, then the rest as a count: 14 problems give ten
        // lines and a count of 4.
        constexpr int kListed = 10;
        for (int i = 0; i < check.placeProblems.size() && i < kListed; ++i) {
            const ImportCheck::PlaceProblem &p = check.placeProblems.at(i);
            missing << L("import_error_line_field").arg(importer.rowName(request, p.record), p.field, p.reason);
        }
        if (check.placeProblems.size() > kListed)
            missing << importText(m_app, QStringLiteral("Import_and_more")).arg(check.placeProblems.size() - kListed);
    }
    m_controls.missingNames->setText(missing.join(QLatin1Char('\n')));
    m_controls.missingNames->setVisible(!missing.isEmpty());
    // Unchecked on every preview, so names are added only by a fresh choice; users without write
    // rights see it but can't tick it.
    m_controls.addMissingNames->setChecked(false);
    m_controls.addMissingNames->setEnabled(m_app.CanWrite());
    m_controls.addMissingNames->setVisible(namesMissing);

    m_controls.recordCount->setText(importText(m_app, QStringLiteral("Import_records_to_import")).arg(Importer::rowCount(request)));
}

void ImportWizard::BuildGridImport()
{
    setTitles();
    fillPreview(boxesRequest());
}

void ImportWizard::showPreviewOf(const ImportRequest &request)
{
    // Entry point for file imports: keeps the request, takes its species and location, previews it
    // and shows the preview page.
    setTitles();
    // While this is set, Import, cancel and boxCountsDiffer act on this request instead of the
    // boxes.
    m_fileRequest = request;
    m_speciesId = request.speciesId;
    m_locationId = request.locationId;
    fillPreview(request);
    m_wizard->setCurrentWidget(m_controls.previewPage);
}

void ImportWizard::cancel()
{
    // A cancelled file import drops its request, returns to the intro and emits
    // fileImportCancelled.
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
    // Copied, so adding long-cell choices and the add-names flag leaves the stored file request
    // untouched.
    ImportRequest request = m_fileRequest ? *m_fileRequest : boxesRequest();
    // Boxes of unequal lengths may pair the wrong lines: only on the user's word.
    const QString differ = boxCountsDiffer();
    if (!differ.isEmpty() && !m_ui.askYesNo(differ + QLatin1Char('\n') + m_app.L(QStringLiteral("Import_counts_differ_ask"))))
        return;
    Importer importer(m_app);
    // The choices stand for the cells the preview found; boxes changed since
    // are checked again.
    const ImportCheck check = m_fileRequest ? m_check : importer.check(request);
    for (const ImportCheck::TooLong &t : check.tooLong) {
        int choice = -1;
        // Choices are matched by parameter against the preview's check, since a fresh check may
        // list other fields or list them in another order.
        for (int i = 0; i < m_check.tooLong.size() && i < m_controls.longCells.size(); ++i) {
            if (m_check.tooLong.at(i).parameter == t.parameter)
                choice = m_controls.longCells.at(i)->currentData().toInt();
        }
        // A field without a choice, whether new since the preview or left at the first entry,
        // stops the import and asks the user to choose.
        if (choice < 0) {
            m_ui.showMessage(importText(m_app, QStringLiteral("Import_long_choose_first")).arg(t.title).arg(t.rows.size()).arg(t.limit));
            return;
        }
        request.longCells.insert(t.parameter, LongCells(choice));
    }
    // Counts only while the checkbox is shown, meaning the preview found missing locations or
    // species.
    request.addMissingNames = m_controls.addMissingNames->isVisible() && m_controls.addMissingNames->isChecked();
    const int rows = Importer::rowCount(request);
    BusyCursor busy;
    QProgressBar *bar = m_controls.progress;
    bar->setRange(0, rows);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("%v / %m ") + L("Import_rows"));
    bar->show();
    // Repainted about a hundred times however many rows there are.
    const int step = std::max(1, rows / 100);
    Importer::Outcome outcome;
    try {
        outcome = importer.run(request, [bar, step](int done, int total) {
            // Between steps the callback returns at once; the final row always updates.
            if (done % step != 0 && done != total)
                return;
            // The range follows the total the importer reports.
            bar->setMaximum(total);
            bar->setValue(done);
            // Repaints the bar while keyboard and mouse input waits, so clicks can't re-enter the
            // wizard during the run.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const ImportError &e) {
        bar->hide();
        busy.end();
        // The error's line is 1-based, while rowName takes a 0-based record index like the other
        // callers.
        const QString row = importer.rowName(request, e.line() - 1);
        const QString where = e.field().isEmpty()
            ? L("import_error_line").arg(row, e.reason())
            : L("import_error_line_field").arg(row, e.field(), e.reason());
        m_ui.showError(L("Import_failed") + QLatin1Char('\n') + where);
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
    // The grid shows the first imported record.
    Dataset &list = m_app.DMod.moduleDataset(m_module);
    // When nothing was imported or the first new ID can't be found, the dataset moves to its last
    // record instead.
    if (outcome.rows == 0 || !list.locate(QStringLiteral("ID"), outcome.firstId))
        list.last();
    emit imported(m_module);
    // The cursor is restored before the message boxes, which wait for the user.
    busy.end();
    if (!outcome.warning.isEmpty())
        m_ui.showMessage(m_app.L(QStringLiteral("Saved_but")) + QLatin1Char(' ') + outcome.warning);
    m_ui.showMessage(closingMessage(request, outcome));
    // Records left out for long cells are offered for saving after the closing message.
    if (!outcome.leftOut.isEmpty())
        offerLeftOut(request, outcome.leftOut);
}

// The records left out for long cells, saved where the user can fix them and
// import them again.
void ImportWizard::offerLeftOut(const ImportRequest &request, const QVector<int> &records)
{
    // Nothing is written unless the user agrees and picks a path; a cancelled dialog gives no
    // path.
    if (!m_ui.askYesNo(importText(m_app, QStringLiteral("Import_save_left_out")).arg(records.size())))
        return;
    UserInterface::FileRequest file;
    file.title = m_app.L(QStringLiteral("Import_save_left_out_title"));
    // The filter joins a translated label and *.txt with a bar.
    file.filter = m_app.L(QStringLiteral("Import_left_out_filter")) + QStringLiteral("|*.txt");
    file.defaultSuffix = QStringLiteral("txt");
    const std::optional<QString> path = m_ui.saveFileName(file);
    if (!path)
        return;
    try {
        // Save errors are shown here rather than passed on, since the import itself has already
        // finished.
        Importer(m_app).saveLeftOut(*path, request, records);
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

QString ImportWizard::closingMessage(const ImportRequest &request, const Importer::Outcome &outcome)
{
    QStringList lines{m_app.L(QStringLiteral("Import_complete"))};
    // The record count is added only when something else is reported beside it; an import with
    // nothing special shows just the completion line.
    if (outcome.cut > 0 || !outcome.leftOut.isEmpty() || outcome.namesAdded > 0 || outcome.placed > 0)
        lines << importText(m_app, QStringLiteral("Import_records_imported")).arg(outcome.rows);
    if (outcome.namesAdded > 0)
        lines << importText(m_app, QStringLiteral("Import_names_added")).arg(outcome.namesAdded);
    if (outcome.placed > 0)
        lines << importText(m_app, QStringLiteral("Import_tubes_placed")).arg(outcome.placed);
    if (outcome.cut > 0)
        lines << importText(m_app, QStringLiteral("Import_cells_cut")).arg(outcome.cut);
    if (!outcome.leftOut.isEmpty()) {
        Importer importer(m_app);
        // A long list would outgrow the screen: the first rows, then how many more.
        constexpr int kListed = 30;
        QStringList rows;
        for (int i = 0; i < outcome.leftOut.size() && i < kListed; ++i)
            rows << importer.rowName(request, outcome.leftOut.at(i));
        QString listed = rows.join(QStringLiteral(", "));
        if (outcome.leftOut.size() > kListed)
            listed += QLatin1Char(' ') + importText(m_app, QStringLiteral("Import_and_more")).arg(outcome.leftOut.size() - kListed);
        lines << importText(m_app, QStringLiteral("Import_rows_left_out")).arg(outcome.leftOut.size()) + QLatin1Char(' ')
                + listed;
    }
    return lines.join(QLatin1Char('\n'));
}
