#include "update/widgets/WelcomeForm.h"

#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "base/widgets/Themes.h"
#include "context/AppContext.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr QSize kClientSize(410, 212);
constexpr QSize kPictureSize(200, 110);

QPushButton *pictureButton(QWidget *parent, const char *name, const QString &style)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setFixedSize(kPictureSize);
    button->setIconSize(kPictureSize - QSize(4, 4));
    button->setIcon(TWelcomeForm::themePicture(TWelcomeForm::themePalette(style), kPictureSize - QSize(4, 4)));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(style);
    button->setAccessibleName(QStringLiteral("%1 theme").arg(style));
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
    setFixedSize(kClientSize);

    auto *title = new QLabel(QStringLiteral("Select a theme"), this);
    title->setObjectName(QStringLiteral("SelectThemeLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 12, kClientSize.width(), 24);

    Image3 = pictureButton(this, "Image3", QLatin1String(LeftTheme));
    Image3->move(4, 44);
    Image2 = pictureButton(this, "Image2", QLatin1String(RightTheme));
    Image2->move(kClientSize.width() - kPictureSize.width() - 4, 44);
    title->setBuddy(Image3);

    HideWelcomeFormCheck = new QCheckBox(QStringLiteral("Do not show this on startup"), this);
    HideWelcomeFormCheck->setObjectName(QStringLiteral("HideWelcomeFormCheck"));
    HideWelcomeFormCheck->setAccessibleName(HideWelcomeFormCheck->text());
    HideWelcomeFormCheck->adjustSize();
    HideWelcomeFormCheck->move(8, kClientSize.height() - HideWelcomeFormCheck->height() - 8);

    connect(Image3, &QPushButton::clicked, this, &TWelcomeForm::Image3Click);
    connect(Image2, &QPushButton::clicked, this, &TWelcomeForm::Image2Click);
    connect(HideWelcomeFormCheck, &QCheckBox::clicked, this, &TWelcomeForm::HideWelcomeFormCheckClick);
}

void TWelcomeForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TWelcomeForm::FormShow()
{
    setWindowTitle(m_app.L(QStringLiteral("Welcome")));
    if (auto *title = findChild<QLabel *>(QStringLiteral("SelectThemeLabel")))
        title->setText(m_app.L(QStringLiteral("select_theme")));
    const QString pictureName = m_app.L(QStringLiteral("theme_picture"));
    Image3->setAccessibleName(pictureName.arg(QLatin1String(LeftTheme)));
    Image2->setAccessibleName(pictureName.arg(QLatin1String(RightTheme)));
    HideWelcomeFormCheck->setText(m_app.L(QStringLiteral("do_not_show_on_startup")));
    HideWelcomeFormCheck->setAccessibleName(HideWelcomeFormCheck->text());
    HideWelcomeFormCheck->adjustSize();
    HideWelcomeFormCheck->move(8, kClientSize.height() - HideWelcomeFormCheck->height() - 8);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TWelcomeForm::Image3Click()
{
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
        m_app.settings.WriteBoolToIni(SettingKeys::WelcomeTutorial, !HideWelcomeFormCheck->isChecked());
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

QPalette TWelcomeForm::themePalette(const QString &style)
{
    const Themes::Theme *theme = Themes::find(style);
    return theme ? Themes::palette(*theme) : QPalette();
}

QPixmap TWelcomeForm::themePicture(const QPalette &palette, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(palette.color(QPalette::Window));
    QPainter painter(&pixmap);
    const int w = size.width(), h = size.height();
    // Title bar and menu strip.
    painter.fillRect(0, 0, w, 14, palette.color(QPalette::Dark));
    painter.fillRect(0, 14, w, 10, palette.color(QPalette::Button));
    painter.setPen(palette.color(QPalette::ButtonText));
    for (int x = 6; x < w - 30; x += 28)
        painter.drawLine(x, 19, x + 16, 19);
    // A grid: alternating rows, one highlighted, text as strokes.
    const QRect grid(6, 30, w - 12, h - 56);
    painter.fillRect(grid, palette.color(QPalette::Base));
    const int rowHeight = 9;
    for (int row = 0, y = grid.top(); y + rowHeight <= grid.bottom(); ++row, y += rowHeight) {
        const bool highlighted = row == 2;
        if (highlighted)
            painter.fillRect(grid.left(), y, grid.width(), rowHeight, palette.color(QPalette::Highlight));
        else if (row % 2)
            painter.fillRect(grid.left(), y, grid.width(), rowHeight, palette.color(QPalette::AlternateBase));
        painter.setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
        for (int x = grid.left() + 4; x < grid.right() - 20; x += 44)
            painter.drawLine(x, y + rowHeight / 2, x + 26, y + rowHeight / 2);
    }
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawRect(grid.adjusted(0, 0, -1, -1));
    // A button.
    const QRect button(w - 52, h - 20, 46, 14);
    painter.fillRect(button, palette.color(QPalette::Button));
    painter.drawRect(button.adjusted(0, 0, -1, -1));
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.drawLine(button.left() + 12, button.center().y(), button.right() - 12, button.center().y());
    return pixmap;
}
