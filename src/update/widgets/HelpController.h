#pragma once

#include "context/widgets/WindowParts.h"
#include "update/HelpLinks.h"
#include "update/widgets/WelcomeForm.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class AppContext;
class TAboutForm;

class UserInterface;

// The "Help" menu, the hidden tutorial menu and the welcome window.
class HelpController : public QObject
{
    Q_OBJECT

public:
    HelpController(AppContext &app, const WindowParts &window, WindowNavigation &navigation, UserInterface &ui, QObject *parent = nullptr);
    ~HelpController() override;

    // Asks first, then opens the page.
    void LaunchTutorialWeb(const QUrl &sUrl);
    // "Help" / "Visit us on Internet": the web site, without asking.
    void CryoledgerHomepage1Click();
    // "Help" / "About", modal.
    void Aboutus1Click();
    // Whether the welcome window is due at start ("Welcome" / "tutorial").
    bool WelcomeFormShow();
    // Opens the welcome window, modeless.
    void showWelcome();
    TWelcomeForm *welcomeForm() const { return m_welcome; }

    // Tests record the addresses and answer the About window themselves.
    void setUrlOpener(UrlOpener *opener) { m_opener = opener; }
    using AboutRunner = std::function<void(TAboutForm &)>;
    void setAboutRunner(AboutRunner runner) { m_runAbout = std::move(runner); }

private:
    void applyTheme(const QString &style);

    AppContext &m_app;
    WindowParts m_parts;
    WindowNavigation &m_nav;
    UserInterface &m_ui;
    std::unique_ptr<UrlOpener> m_desktop;
    UrlOpener *m_opener;
    AboutRunner m_runAbout;
    QPointer<TWelcomeForm> m_welcome;
};
