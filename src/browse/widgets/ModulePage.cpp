#include "browse/widgets/ModulePage.h"
#include "base/widgets/AppStyle.h"

#include "browse/widgets/GridHeader.h"
#include "browse/widgets/ModuleGuide.h"
#include "browse/widgets/ModulePageLook.h"
#include "browse/widgets/SearchNotice.h"
#include "context/widgets/ModuleWindowNames.h"
#include "data/ModuleCatalog.h"
#include "base/widgets/PakComp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Recomputes the grid palette from the application palette, so a theme
// switch at run time keeps the selection rule and the background colour.
// A switch ends with a style change after the new palette is in place.
class GridPaletteRule : public QObject
{
public:
    GridPaletteRule(QTableView *grid, bool keepSelectionUnfocused, bool buttonFaceBackground)
        : QObject(grid), m_grid(grid), m_keepSelection(keepSelectionUnfocused),
          m_buttonFace(buttonFaceBackground)
    {
        apply();
        grid->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_grid
            && (event->type() == QEvent::ApplicationPaletteChange
                || event->type() == QEvent::StyleChange)) {
            apply();
        }
        return false;
    }

private:
    void apply()
    {
        QPalette palette = QApplication::palette(m_grid);
        if (m_buttonFace) {
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Button));
        }
        // An item view draws with the Inactive group whenever it lacks the focus.
        if (m_keepSelection) {
            palette.setColor(QPalette::Inactive, QPalette::Highlight,
                             palette.color(QPalette::Active, QPalette::Highlight));
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             palette.color(QPalette::Active, QPalette::HighlightedText));
        } else {
            palette.setColor(QPalette::Inactive, QPalette::Highlight,
                             palette.color(QPalette::Inactive, QPalette::Base));
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             palette.color(QPalette::Inactive, QPalette::Text));
        }
        m_grid->setPalette(palette);
        // The rows are painted on the viewport's Base. Under a style sheet the
        // viewport no longer inherits the grid's palette: it keeps the copy the
        // style made when it last polished the grid, which can be the previous
        // theme's. So it gets the same palette here.
        m_grid->viewport()->setPalette(palette);
    }

    QTableView *m_grid;
    bool m_keepSelection;
    bool m_buttonFace;
};

const int barHeight = 43;
const int barButtonHeight = 37;

} // namespace

void ModulePage::setUpRecordGrid(QTableView *grid, bool keepSelectionUnfocused,
                                 bool buttonFaceBackground)
{
    // Every change goes through the record commands, never through the grid.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSortingEnabled(false);   // a title click re-runs the query instead
    grid->setShowGrid(true);
    grid->setFont(AppStyle::tahomaFont(12));
    grid->viewport()->setCursor(Qt::PointingHandCursor);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *titles = new GridHeader(grid);
    grid->setHorizontalHeader(titles);
    titles->setVisible(true);
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);   // Qt would set the current column's title in bold
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultSectionSize(80);
    titles->setStretchLastSection(false);

    // A narrow row indicator column, as wide as a marker needs.
    QHeaderView *rows = grid->verticalHeader();
    rows->setVisible(true);
    rows->setFixedWidth(12);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(QFontMetrics(grid->font()).height() + 6);

    new GridPaletteRule(grid, keepSelectionUnfocused, buttonFaceBackground);
}

ModulePage::ModulePage(const ModuleDesc &module, QWidget *parent)
    : QWidget(parent), m_module(module), m_prefix(QString::fromLatin1(module.prefix))
{
    setObjectName(m_prefix + QStringLiteral("ModulePage"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (module.speciesColumn) {
        // The grid starts 27 below the page top, under the filter.
        auto *filterRow = new QWidget(this);
        filterRow->setFixedHeight(27);
        m_speciesFilter = new TCodedComboBox(filterRow);
        m_speciesFilter->setObjectName(QStringLiteral("SpeciesCB"));
        m_speciesFilter->setAccessibleName(QStringLiteral("Species"));
        m_speciesFilter->setEditable(false);
        m_speciesFilter->setMaxVisibleItems(20);
        m_speciesFilter->setFont(AppStyle::tahomaFont(12));
        m_speciesFilter->setGeometry(0, 2, 190, 23);
        layout->addWidget(filterRow);
    }

    m_grid = new QTableView(this);
    m_grid->setObjectName(QString::fromLatin1(ModuleWindow::names(module.module).grid));
    // Read by the module's name; the window's language and module names replace it.
    m_grid->setAccessibleName(QString::fromLatin1(ModuleWindow::names(module.module).buttonCaption));
    const ModulePageLook &look = ModulePageLook::of(module.module);
    setUpRecordGrid(m_grid, look.gridKeepsSelection, look.gridButtonFace);
    m_searchNotice = new SearchNotice(m_grid, this);
    layout->addWidget(m_searchNotice);
    layout->addWidget(m_grid, 1);
    m_guide = new ModuleGuide(module.module, this);
    m_guide->hide();
    layout->addWidget(m_guide, 1);

    auto *bar = new QWidget(this);
    bar->setObjectName(m_prefix + QStringLiteral("ButtonBar"));
    bar->setFixedHeight(barHeight);
    // The base colour: white in the platform look, the theme's own otherwise.
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Base);
    buildButtonBar(bar);
    layout->addWidget(bar);

    buildPopup();

    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_grid->viewport()->mapToGlobal(pos)); });
    // A double click offers the context menu; it never starts an edit.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { showPopupAtPointer(); });
}

void ModulePage::setGuideShown(bool shown)
{
    m_guide->setVisible(shown);
    m_grid->setVisible(!shown);
}

QAbstractButton *ModulePage::button(const QString &objectName) const
{
    return findChild<QAbstractButton *>(objectName);
}

void ModulePage::buildButtonBar(QWidget *bar)
{
    const ModulePageNames &names = ModuleWindow::pageNames(m_module.module);
    struct BarButton { Command command; const char *name; const char *caption; int left; int width; bool split; };
    const BarButton buttons[] = {
        {Command::New, names.newButton, "Add new", 5, 100, false},
        {Command::Duplicate, names.duplicateButton, "Duplicate", 110, 108, false},
        {Command::Print, names.printButton, "Print", 223, 108, true},
        {Command::AddCustom, names.addCustomButton, "(+) Custom list", 336, 135, false},
        {Command::Edit, names.editButton, "Edit", 476, 105, false},
        {Command::Delete, names.deleteButton, "Delete", 586, 105, false},
    };

    const QFont font = AppStyle::tahomaFont(12);
    const int top = (barHeight - barButtonHeight) / 2;
    for (const BarButton &entry : buttons) {
        QAbstractButton *button = nullptr;
        if (entry.split) {
            auto *print = new QToolButton(bar);
            m_printMenu = new QMenu(this);
            m_printMenu->setObjectName(QString::fromLatin1(names.printMenu));
            print->setMenu(m_printMenu);
            m_printMenu->setAccessibleName(QStringLiteral("Print"));   // the arrow is read as its menu
            print->setPopupMode(QToolButton::MenuButtonPopup);
            print->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button = print;
        } else {
            button = new QPushButton(bar);
        }
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setText(QString::fromUtf8(entry.caption));
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(entry.left, top, entry.width, barButtonHeight);
        m_commandButtons[int(entry.command)] = button;
    }
}

void ModulePage::buildPopup()
{
    const ModulePageNames &names = ModuleWindow::pageNames(m_module.module);
    m_popup = new QMenu(this);
    m_popup->setObjectName(m_prefix + QStringLiteral("Popup"));

    auto addItem = [this](QMenu *menu, PopupItem item, const char *name, const QString &text) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        m_popupActions[int(item)] = action;
    };

    QMenu *highlight = m_popup->addMenu(QStringLiteral("Highlight"));
    highlight->setObjectName(m_prefix + QStringLiteral("HighlightMenu"));
    addItem(highlight, PopupItem::HighlightOn, names.highlightOn, QStringLiteral("On"));
    addItem(highlight, PopupItem::HighlightOff, names.highlightOff, QStringLiteral("Off"));
    m_popup->addSeparator();
    addItem(m_popup, PopupItem::New, names.addNew, QStringLiteral("Add new"));
    addItem(m_popup, PopupItem::Duplicate, names.duplicate, QStringLiteral("Duplicate"));
    addItem(m_popup, PopupItem::Edit, names.editData, QStringLiteral("Edit data"));
    m_popup->addSeparator();
    if (names.copySequence) {
        addItem(m_popup, PopupItem::CopySequence, names.copySequence, QStringLiteral("Copy sequence to clipboard"));
        m_popup->addSeparator();
    }
    addItem(m_popup, PopupItem::AddCustom, names.addCustom, QStringLiteral("Add  to Custom list"));
    m_popup->addSeparator();
    addItem(m_popup, PopupItem::OpenFile, names.openFile, QStringLiteral("Open file..."));
}

void ModulePage::showPopupAtPointer()
{
    m_popup->popup(QCursor::pos());
}

QAbstractButton *ModulePage::commandButton(Command command) const
{
    return m_commandButtons[int(command)];
}

QAction *ModulePage::popupAction(PopupItem item) const
{
    return m_popupActions[int(item)];
}
