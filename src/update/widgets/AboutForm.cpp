/*
 * Builds the fixed-size About dialog: banner, product name, version, system, database, contact
 * heading, web address, the update check box and an Ok button, stacked in one column. The
 * constructor fills in English texts; each showing replaces them with the AppContext's
 * translations and centres the window on the primary screen. Only Ok writes the check box to the
 * settings, and the dialog closes only when that write succeeds.
 */
#include "update/widgets/AboutForm.h"

#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "update/HelpLinks.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Passed to setFixedSize, so the window can never be resized.
constexpr QSize kClientSize(412, 429);

// The object name lets callers find the label with findChild; word wrap keeps long texts, such as
// a database name, inside the fixed width; selection lets the user copy them.
QLabel *fieldLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TAboutForm::TAboutForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_app(app), m_ui(ui)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kClientSize);

    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("BannerImage"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")).scaled(380, 120, Qt::KeepAspectRatio,
                                                                          Qt::SmoothTransformation));
    banner->setAccessibleName(QStringLiteral("Cryoledger Laboratory Manager"));

    auto *product = fieldLabel(this, "ProductLabel", QStringLiteral("Cryoledger Laboratory Manager"));
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    // Kept as members because FormShow rewrites these texts with translations on every showing.
    VersionLabel = fieldLabel(this, "VersionLabel", QStringLiteral("Version: %1").arg(AppContext::Version));
    OsLabel = fieldLabel(this, "OsLabel", QStringLiteral("OS version: %1").arg(OsName::current()));
    DatabaseLabel = fieldLabel(this, "DatabaseLabel", QStringLiteral("Database: %1").arg(app.databaseInUse()));
    HeadingLabel = fieldLabel(this, "HeadingLabel", QStringLiteral("Contact us"));
    HeadingLabel->setFont(bold);
    // The web address is set once here and is not rewritten by FormShow.
    const QString site = HelpLinks::homepage(app.settings).toString();
    WebSiteLabel = fieldLabel(this, "WebSiteLabel", site);

    UpdateCheck = new QCheckBox(QStringLiteral("Check for updates automatically"), this);
    UpdateCheck->setObjectName(QStringLiteral("UpdateCheck"));
    UpdateCheck->setAccessibleName(UpdateCheck->text());
    // Ticked at every opening, whatever is stored.
    UpdateCheck->setChecked(true);

    // Return is "Ok"; Escape closes and writes nothing.
    auto *buttons = new QDialogButtonBox(this);
    buttons->setCenterButtons(true);
    // The accept role alone closes nothing here, since the box's accepted signal is not connected;
    // only OkButtonClick calls accept.
    OkButton = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    // As the default button it is pressed by Return.
    OkButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(product);
    layout->addWidget(VersionLabel);
    layout->addWidget(OsLabel);
    layout->addWidget(DatabaseLabel);
    layout->addSpacing(8);
    layout->addWidget(HeadingLabel);
    layout->addWidget(WebSiteLabel);
    layout->addStretch();
    layout->addWidget(UpdateCheck);
    layout->addWidget(buttons);

    connect(OkButton, &QPushButton::clicked, this, &TAboutForm::OkButtonClick);
}

// FormShow runs on every showing, so the texts follow the current language each time the dialog
// opens.
void TAboutForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TAboutForm::FormShow()
{
    setWindowTitle(m_app.L(QStringLiteral("about")));
    VersionLabel->setText(m_app.L(QStringLiteral("about_version")).arg(AppContext::Version));
    OsLabel->setText(m_app.L(QStringLiteral("about_os")).arg(OsName::current()));
    DatabaseLabel->setText(m_app.L(QStringLiteral("about_database")).arg(m_app.databaseInUse()));
    HeadingLabel->setText(m_app.L(QStringLiteral("contact_us")));
    UpdateCheck->setText(m_app.L(QStringLiteral("check_updates_automatically")));
    UpdateCheck->setAccessibleName(UpdateCheck->text());
    OkButton->setText(m_app.L(QStringLiteral("ok")));
    // With a 1920×1040 available area at the origin, its centre is (959, 519) and the 412×429
    // window's own centre is (205, 214), so its top-left goes to (754, 305); without a primary
    // screen the position is left as it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAboutForm::OkButtonClick()
{
    try {
        // The write throws CryoError on failure, which the catch below handles.
        m_app.settings.WriteBoolToIni(SettingKeys::UpdatesAtStartup, UpdateCheck->isChecked());
    } catch (const CryoError &e) {
        // Not written: the window stays, so the choice is not lost.
        m_ui.showError(e.message());
        return;
    }
    accept();
}
