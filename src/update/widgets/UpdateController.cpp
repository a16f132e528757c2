#include "update/widgets/UpdateController.h"

#include "app/widgets/SplashForm.h"
#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "update/SelfUpdate.h"

#include <unistd.h>

UpdateController::UpdateController(AppContext &app, UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_exit([](int code) {
          // At once: no window closes, no settings are saved, nothing is logged.
          ::_exit(code);
      })
{
}

void UpdateController::startupCheck()
{
    if (m_app.settings.ReadBoolFromIni(SettingKeys::UpdatesAtStartup, SettingKeys::UpdatesAtStartupDefault))
        CheckForUpdates(false);
}

void UpdateController::CheckForUpdates(bool bMessage)
{
    HttpClient http;
    SelfUpdate update(m_app.settings, http, m_publicKey);
    if (!update.serverUsable()) {
        // Without a web address no check can ever start: stop trying at each start.
        try {
            m_app.settings.WriteBoolToIni(SettingKeys::UpdatesAtStartup, false);
        } catch (const CryoError &e) {
            m_ui.showError(e.message());
        }
        m_ui.showMessage(m_app.L(QStringLiteral("could_not_check_for_updates")));
        return;
    }
    if (!GetVersionIDHTML(update.versionUrl(), bMessage))
        m_ui.showMessage(m_app.L(QStringLiteral("could_not_connect_to_internet")));
}

bool UpdateController::GetVersionIDHTML(const QUrl &sURL, bool bMessage)
{
    HttpClient http;
    SelfUpdate update(m_app.settings, http, m_publicKey);
    update.setLimits(m_limits);
    SelfUpdate::Published published;
    {
        SplashGuard splash;
        published = update.fetchVersion(sURL);
    }
    if (!published.ok)
        return false;
    if (published.number > m_app.version) {
        UpdateCryoledger2();   // reports its own failure
        return true;
    }
    if (bMessage)
        m_ui.showMessage(m_app.L(QStringLiteral("you_have_the_latest_version_of_Cryoledger")));
    return true;
}

bool UpdateController::UpdateCryoledger2()
{
    HttpClient http;
    SelfUpdate update(m_app.settings, http, m_publicKey);
    update.setLimits(m_limits);
    bool installed = false;
    {
        SplashGuard splash;
        installed = update.install();
    }
    if (!installed) {
        m_ui.showMessage(m_app.L(QStringLiteral("Unable_to_download_file")) + QStringLiteral("\n\n")
                         + update.lastError());
        return false;
    }
    if (!update.launch()) {
        // The new program is in place and starts next time; this one goes on.
        m_ui.showError(m_app.L(QStringLiteral("update_not_started")).arg(update.programFile()));
        return true;
    }
    m_exit(0);
    return true;
}
