/*
 * Carries out the five language commands of the main menu through one routine. Each click passes a
 * number from 1 to 5 to chooseLanguage, which fetches that language's text file into the
 * application data folder when it is not there, writes the number into the language selection
 * file, ticks the matching item and asks for a restart. Downloads run behind a splash and report
 * failure through showUnableToDownload. That function falls back to English when the text for its
 * own message is missing. The window's menu must already hold the five actions when the object is
 * built, since the constructor connects them at once.
 */
#include "app/widgets/LanguageMenu.h"

#include "base/widgets/SplashForm.h"
#include "app/widgets/TFm.h"
#include "base/AppSettings.h"
#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "update/HttpClient.h"
#include "update/LanguageDownload.h"

#include <QAction>
#include <QFileInfo>

namespace {

// The text compared with a lookup's result to tell that the key had no text to give.
const QString kMissing = QStringLiteral("Text missing");

} // namespace

LanguageMenu::LanguageMenu(AppContext &app, TFm &window, UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_window(window), m_ui(ui)
{
    const TFm::MainMenu &menu = window.mainMenu();
    connect(menu.english, &QAction::triggered, this, &LanguageMenu::English1Click);
    connect(menu.swedish, &QAction::triggered, this, &LanguageMenu::Swedish1Click);
    connect(menu.spanish, &QAction::triggered, this, &LanguageMenu::Espaol1Click);
    connect(menu.french, &QAction::triggered, this, &LanguageMenu::Franais1Click);
    connect(menu.german, &QAction::triggered, this, &LanguageMenu::German1Click);
}

LanguageMenu::~LanguageMenu() = default;

QAction *LanguageMenu::item(int language) const
{
    const TFm::MainMenu &menu = m_window.mainMenu();
    QAction *const items[] = {menu.english, menu.swedish, menu.spanish, menu.french, menu.german};
    // Numbers outside 1 to 5 give null; for example 3 gives the third entry of the array, the
    // Spanish item.
    return language >= 1 && language <= 5 ? items[language - 1] : nullptr;
}

void LanguageMenu::tick(int language)
{
    // The loop keeps to 1 to 5 itself, so item never returns null here; a language outside that
    // range leaves all five unticked.
    for (int n = 1; n <= 5; ++n)
        item(n)->setChecked(n == language);
}

void LanguageMenu::chooseLanguage(int language)
{
    const QString file = m_app.GetAppData() + LanguageDownload::fileName(language);
    // A failed fetch has said so; the choice goes on regardless.
    if (!QFileInfo::exists(file))
        downloadBabel(language);
    // A failed write returns before the tick, so the menu keeps showing the language still stored.
    try {
        IniFile(m_app.GetAppData() + QLatin1String(SettingKeys::LanguageSelectionFile))
            .writeString(QLatin1String(SettingKeys::LanguageType.section),
                         QLatin1String(SettingKeys::LanguageType.key), QString::number(language));
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
        return;
    }
    tick(language);
    // Already in the new language: every lookup reads the choice anew.
    m_ui.showMessage(m_app.L(QStringLiteral("Please_restart_cryoledger_to_complete_update")));
}

bool LanguageMenu::downloadBabel(int language)
{
    QString error;
    bool ok = false;
    {
        // The splash and the client live only for the fetch: the block ends them before any
        // message box appears.
        SplashGuard splash;
        HttpClient http;
        ok = LanguageDownload(m_app.settings, http).fetch(language, &error);
    }
    if (!ok)
        showUnableToDownload(error);
    return ok;
}

bool LanguageMenu::DownloadBabelPack()
{
    QString error;
    bool ok = false;
    {
        SplashGuard splash;
        HttpClient http;
        ok = LanguageDownload(m_app.settings, http).fetchPack(&error);
    }
    if (!ok) {
        showUnableToDownload(error);
        return false;
    }
    // Unlike downloadBabel, success here also asks for a restart, in English.
    m_ui.showMessage(QStringLiteral("Cryoledger has been updated and must be restarted."));
    return true;
}

void LanguageMenu::showUnableToDownload(const QString &detail)
{
    QString text = m_app.L(QStringLiteral("unable_to_reset"));
    // With no language text to say it, say it in English, and what went wrong.
    if (text == kMissing)
        text = QStringLiteral("Unable to download from the server. Please check your Internet connection.")
            + QLatin1Char('\n') + detail;
    m_ui.showMessage(text);
}
