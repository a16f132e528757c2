/*
 * Wires the Help menu's About, homepage and tutorial actions to handlers, and opens the About and
 * welcome windows. Addresses go through a UrlOpener, by default one that hands them to
 * QDesktopServices, which setUrlOpener can replace; the About dialog is run through a replaceable
 * function that by default calls exec. Each tutorial action's object name chooses its page through
 * HelpLinks.
 */
#include "update/widgets/HelpController.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "update/widgets/AboutForm.h"
#include "update/widgets/WelcomeForm.h"

#include <QAction>
#include <QDesktopServices>

namespace {

class DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

// m_desktop owns the default opener; m_opener only points, so a replacement passed to setUrlOpener
// must outlive its use here.
HelpController::HelpController(AppContext &app, const WindowParts &window, WindowNavigation &navigation, UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_parts(window), m_nav(navigation), m_ui(ui), m_desktop(std::make_unique<DesktopUrlOpener>()),
      m_opener(m_desktop.get()), m_runAbout([](TAboutForm &form) { form.exec(); })
{
    const WindowParts::MainMenu &menu = window.mainMenu;
    connect(menu.about, &QAction::triggered, this, &HelpController::Aboutus1Click);
    connect(menu.homepage, &QAction::triggered, this, &HelpController::CryoledgerHomepage1Click);
    for (QAction *item : menu.tutorialItems) {
        // The name is copied when the connection is made, so a later rename of the action does not
        // change its page.
        const QString name = item->objectName();
        connect(item, &QAction::triggered, this,
                [this, name] { LaunchTutorialWeb(HelpLinks::tutorialPage(m_app.settings, name)); });
    }
}

HelpController::~HelpController() = default;

void HelpController::LaunchTutorialWeb(const QUrl &sUrl)
{
    const QString question = m_app.L(QStringLiteral("This_will_open_your_default_browser_and_start_the_videotutorial"))
                             + QStringLiteral("\n\n") + m_app.L(QStringLiteral("Do_you_want_to_continue"));
    // The page opens only on a yes; whether the opener succeeded is not checked.
    if (m_ui.askYesNo(question))
        m_opener->open(sUrl);
}

void HelpController::CryoledgerHomepage1Click()
{
    m_opener->open(HelpLinks::homepage(m_app.settings));
}

void HelpController::Aboutus1Click()
{
    // The form lives on the stack and is destroyed when this method returns, so the runner must be
    // done with it before then.
    TAboutForm form(m_app, m_ui, m_nav.windowWidget());
    m_runAbout(form);
}

bool HelpController::WelcomeFormShow()
{
    return m_app.settings.ReadBoolFromIni(SettingKeys::WelcomeTutorial, SettingKeys::WelcomeTutorialDefault);
}

void HelpController::showWelcome()
{
    // m_welcome is a QPointer that turns null once its window is deleted on close; closing any
    // open one first keeps at most one welcome window.
    if (m_welcome)
        m_welcome->close();
    auto *welcome = new TWelcomeForm(m_app, m_ui, m_nav.windowWidget());
    welcome->setAttribute(Qt::WA_DeleteOnClose);
    connect(welcome, &TWelcomeForm::themeChosen, this, &HelpController::applyTheme);
    m_welcome = welcome;
    welcome->show();
}

void HelpController::applyTheme(const QString &style)
{
    // The theme menu's two items store and apply exactly these two styles.
    const WindowParts::MainMenu &menu = m_parts.mainMenu;
    // A style matching neither theme is ignored.
    if (style == QLatin1String(TWelcomeForm::LeftTheme))
        menu.carbon->trigger();
    else if (style == QLatin1String(TWelcomeForm::RightTheme))
        menu.lightAqua->trigger();
}
