/*
 * Builds one module's custom-list page: a search notice above a record grid, and below it a
 * fixed-height strip with a split Print button and Remove and Clear list buttons, placed by
 * absolute geometry. Object names come from the module's prefix and the module-window name tables,
 * so `button()` can find a strip button by name. A right click on the grid shows the print menu
 * only once that menu holds items.
 */
#include "browse/widgets/CustomListPage.h"
#include "base/widgets/AppStyle.h"

#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchNotice.h"
#include "context/widgets/ModuleWindowNames.h"
#include "data/ModuleCatalog.h"

#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

CustomListPage::CustomListPage(const ModuleDesc &module, QWidget *parent)
    : QWidget(parent), m_prefix(QString::fromLatin1(module.prefix))
{
    // The page name puts the module prefix between "Custom" and "ListPage".
    setObjectName(QStringLiteral("Custom") + m_prefix + QStringLiteral("ListPage"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QString::fromLatin1(ModuleWindow::names(module.module).customGrid));
    m_grid->setAccessibleName(QStringLiteral("Custom list"));   // the window's language replaces it
    ModulePage::setUpRecordGrid(m_grid, true, false);
    m_searchNotice = new SearchNotice(m_grid, this);
    layout->addWidget(m_searchNotice);
    // A stretch of 1 gives the grid all spare height; the notice and the strip keep their own
    // sizes.
    layout->addWidget(m_grid, 1);

    const int stripHeight = 43;
    const int buttonWidth = 99;
    const int buttonHeight = 37;
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Custom") + m_prefix + QStringLiteral("ButtonBar"));
    strip->setFixedHeight(stripHeight);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Base);
    layout->addWidget(strip);

    // The inventory list was laid out one point further left.
    const int shift = module.module == Module::Inventory ? -1 : 0;
    // (43 − 37) / 2 = 3, so each button sits 3 points from the top of the strip, centred
    // vertically.
    const int top = (stripHeight - buttonHeight) / 2;
    const QFont font = AppStyle::tahomaFont(12);
    const CustomPageNames &names = ModuleWindow::customPageNames(module.module);
    // The strip has no layout, so each button's position comes only from `setGeometry`, relative
    // to the strip.
    auto place = [&](QAbstractButton *button, const char *name, const char *caption, int left) {
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(caption));
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(left + shift, top, buttonWidth, buttonHeight);
    };

    auto *print = new QToolButton(strip);
    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QString::fromLatin1(names.printMenu));
    print->setMenu(m_printMenu);
    m_printMenu->setAccessibleName(QStringLiteral("Print"));   // the arrow is read as its menu
    // In this mode a click on the main part presses the button, while the arrow opens the menu.
    print->setPopupMode(QToolButton::MenuButtonPopup);
    print->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The buttons start at 5, 110 and 215: each is 99 wide with a gap of 6. The inventory shift
    // moves them to 4, 109 and 214.
    place(print, names.printButton, "Print", 5);
    m_printButton = print;
    m_removeButton = new QPushButton(strip);
    place(m_removeButton, names.removeButton, "Remove", 110);
    m_clearButton = new QPushButton(strip);
    place(m_clearButton, names.clearButton, "Clear list", 215);

    // A right click offers the list's print menu; a double click does nothing.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!m_printMenu->isEmpty())
            m_printMenu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
}

QAbstractButton *CustomListPage::button(const QString &objectName) const
{
    // `findChild` searches all descendants and returns nullptr when no button has that name.
    return findChild<QAbstractButton *>(objectName);
}

QAbstractButton *CustomListPage::removeButton() const
{
    return m_removeButton;
}

QAbstractButton *CustomListPage::clearButton() const
{
    return m_clearButton;
}
