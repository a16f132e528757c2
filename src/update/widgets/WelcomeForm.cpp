/*
 * Builds a modeless, always-on-top welcome dialog that offers two themes as clickable pictures
 * drawn from each theme's own palette. The constructor lays out the widgets with placeholder
 * English texts. showEvent then swaps in the language texts and centres the window each time it
 * appears. Clicking a picture emits themeChosen with that theme's style name and closes the
 * dialog. The checkbox writes the startup setting as soon as it is clicked, and write failures go
 * to the user interface.
 */
#include "update/widgets/WelcomeForm.h"

#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "base/widgets/Themes.h"
#include "context/AppContext.h"

#include "base/widgets/DialogButtons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Minimum width of the dialog; the height always comes from the layout's size hint.
constexpr int kClientWidth = 410;
// Each picture button is this wide, and its icon is this size less 4 pixels each way, so 196x106.
constexpr QSize kPictureSize(200, 110);

// A picture of the look with its name under it; pressing it is the choice.
QToolButton *pictureButton(QWidget *parent, const char *name, const QString &style, const QString &caption)
{
    // The dialog becomes the parent, so the button is destroyed with it.
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(kPictureSize - QSize(4, 4));
    // An unknown style gives a default QPalette from themePalette, so the picture still draws, in
    // default colours.
    button->setIcon(TWelcomeForm::themePicture(TWelcomeForm::themePalette(style), kPictureSize - QSize(4, 4)));
    button->setText(caption);
    button->setFixedWidth(kPictureSize.width());
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    return button;
}

} // namespace

TWelcomeForm::TWelcomeForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_app(app), m_ui(ui)
{
    setObjectName(QStringLiteral("WelcomeForm"));
    setModal(false);

    auto *title = new QLabel(QStringLiteral("Select a theme"), this);
    title->setObjectName(QStringLiteral("SelectThemeLabel"));
    title->setAlignment(Qt::AlignCenter);

    // The object names match the member names so findChild and style sheets can reach them.
    Image3 = pictureButton(this, "Image3", QLatin1String(LeftTheme), app.L(QStringLiteral("Theme_dark")));
    Image2 = pictureButton(this, "Image2", QLatin1String(RightTheme), app.L(QStringLiteral("Theme_light")));
    // The label's buddy is the left picture, so a mnemonic on the label would focus it.
    title->setBuddy(Image3);

    HideWelcomeFormCheck = new QCheckBox(QStringLiteral("Do not show this on startup"), this);
    HideWelcomeFormCheck->setObjectName(QStringLiteral("HideWelcomeFormCheck"));
    HideWelcomeFormCheck->setAccessibleName(HideWelcomeFormCheck->text());

    // Return and Escape keep the look in force: only a picture changes it.
    auto *buttons = new QDialogButtonBox(this);
    // RejectRole ties the button to rejected(), which closes the dialog without emitting
    // themeChosen.
    KeepButton = buttons->addButton(app.L(QStringLiteral("Keep_this_look")), QDialogButtonBox::RejectRole);
    KeepButton->setObjectName(QStringLiteral("KeepButton"));
    // Being the default, Return triggers Keep rather than a picture.
    KeepButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(2);
    pictures->addWidget(Image3);
    pictures->addWidget(Image2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(HideWelcomeFormCheck);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 12, 8, 8);
    layout->addWidget(title);
    layout->addLayout(pictures);
    layout->addLayout(bottom);
    // Tab moves through the pictures first, then the checkbox, and ends on Keep.
    DialogButtons::chainTabOrder({Image3, Image2, HideWelcomeFormCheck, KeepButton});
    // Width is at least 410 and height follows the hint; for example a hint of 380x200 gives
    // 410x200, while 450x200 stays 450x200.
    setFixedSize(QSize(kClientWidth, 0).expandedTo(sizeHint()));
    // FormShow sets this focus again on every show, because showing can move focus elsewhere.
    KeepButton->setFocus();

    connect(Image3, &QPushButton::clicked, this, &TWelcomeForm::Image3Click);
    connect(Image2, &QPushButton::clicked, this, &TWelcomeForm::Image2Click);
    connect(HideWelcomeFormCheck, &QCheckBox::clicked, this, &TWelcomeForm::HideWelcomeFormCheckClick);
}

void TWelcomeForm::showEvent(QShowEvent *event)
{
    // Runs before the base showEvent, so the texts and position are right before the window first
    // paints.
    FormShow();
    QDialog::showEvent(event);
}

void TWelcomeForm::FormShow()
{
    // Texts are reapplied on every show, so a language changed since construction is picked up.
    setWindowTitle(m_app.L(QStringLiteral("Welcome")));
    if (auto *title = findChild<QLabel *>(QStringLiteral("SelectThemeLabel")))
        title->setText(m_app.L(QStringLiteral("select_theme")));
    HideWelcomeFormCheck->setText(m_app.L(QStringLiteral("do_not_show_on_startup")));
    HideWelcomeFormCheck->setAccessibleName(HideWelcomeFormCheck->text());
    KeepButton->setFocus();
    // Centres on the primary screen's free area; rect() is local, so with a 410-pixel width its
    // centre x is 204. With no screen, the window stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TWelcomeForm::Image3Click()
{
    // The dialog only reports the choice; applying the theme is left to whoever listens to
    // themeChosen.
    emit themeChosen(QLatin1String(LeftTheme));
    close();
}

void TWelcomeForm::Image2Click()
{
    emit themeChosen(QLatin1String(RightTheme));
    close();
}

void TWelcomeForm::HideWelcomeFormCheckClick()
{
    // A ticked box means: do not show the window next time.
    try {
        // The stored value is the inverse of the box: ticked stores false, meaning the window is
        // not shown at startup.
        m_app.settings.WriteBoolToIni(SettingKeys::WelcomeTutorial, !HideWelcomeFormCheck->isChecked());
    } catch (const CryoError &e) {
        // A settings write that fails leaves the box ticked as clicked, and only the error is
        // shown.
        m_ui.showError(e.message());
    }
}

QPalette TWelcomeForm::themePalette(const QString &style)
{
    const Themes::Theme *theme = Themes::find(style);
    // An unknown style name gives a default-constructed QPalette instead of failing.
    return theme ? Themes::palette(*theme) : QPalette();
}

QPixmap TWelcomeForm::themePicture(const QPalette &palette, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(palette.color(QPalette::Window));
    QPainter painter(&pixmap);
    // Every coordinate below is drawn in from these; for a 196x106 picture the grid is QRect(6,
    // 30, 184, 50) and the button is QRect(144, 86, 46, 14).
    const int w = size.width(), h = size.height();
    // Title bar and menu strip.
    painter.fillRect(0, 0, w, 14, palette.color(QPalette::Dark));
    painter.fillRect(0, 14, w, 10, palette.color(QPalette::Button));
    painter.setPen(palette.color(QPalette::ButtonText));
    // Menu strokes start every 28 pixels while x < w - 30, so a 196-wide picture gets six of them,
    // at x = 6, 34, 62, 90, 118 and 146.
    for (int x = 6; x < w - 30; x += 28)
        painter.drawLine(x, 19, x + 16, 19);
    // A grid: alternating rows, one highlighted, text as strokes.
    const QRect grid(6, 30, w - 12, h - 56);
    painter.fillRect(grid, palette.color(QPalette::Base));
    const int rowHeight = 9;
    // A row is drawn only if it fits whole; with top 30 and bottom 79, rows start at 30, 39, 48,
    // 57 and 66, and 75 is dropped because 84 > 79.
    for (int row = 0, y = grid.top(); y + rowHeight <= grid.bottom(); ++row, y += rowHeight) {
        // The third row (y = 48 in the example) is highlighted; of the others, the odd rows get
        // the alternate base colour.
        const bool highlighted = row == 2;
        if (highlighted)
            painter.fillRect(grid.left(), y, grid.width(), rowHeight, palette.color(QPalette::Highlight));
        else if (row % 2)
            painter.fillRect(grid.left(), y, grid.width(), rowHeight, palette.color(QPalette::AlternateBase));
        painter.setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
        // With left 6 and right 189, strokes start at x = 10, 54, 98 and 142, so there are four
        // per row.
        for (int x = grid.left() + 4; x < grid.right() - 20; x += 44)
            painter.drawLine(x, y + rowHeight / 2, x + 26, y + rowHeight / 2);
    }
    painter.setPen(palette.color(QPalette::Dark));
    // The -1 adjustment keeps the one-pixel outline inside the filled area.
    painter.drawRect(grid.adjusted(0, 0, -1, -1));
    // A button.
    const QRect button(w - 52, h - 20, 46, 14);
    painter.fillRect(button, palette.color(QPalette::Button));
    painter.drawRect(button.adjusted(0, 0, -1, -1));
    painter.setPen(palette.color(QPalette::ButtonText));
    // Text on the button is a line with 12 pixels of margin on each side, across the button's
    // middle row.
    painter.drawLine(button.left() + 12, button.center().y(), button.right() - 12, button.center().y());
    return pixmap;
}
