#include "update/widgets/UpdateController.h"

#include "base/widgets/SplashForm.h"
#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"

#include <QApplication>
#include <QThread>

#include <memory>
#include <unistd.h>

namespace {

SelfUpdate makeUpdate(AppContext &app, HttpClient &http, const QByteArray &key,
                      const std::optional<HttpClient::Limits> &limits)
{
    SelfUpdate update(app.settings, http, key);
    if (limits)
        update.setLimits(*limits);
    return update;
}

} // namespace

UpdateController::UpdateController(AppContext &app, UserInterface &ui, QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_exit([](int code) {
          // At once: no window closes, no settings are saved, nothing is logged.
          ::_exit(code);
      })
{
    HttpClient http;
    m_runningProgram = SelfUpdate::fileId(SelfUpdate(app.settings, http).programFile());
}

UpdateController::~UpdateController()
{
    stopAutomaticCheck();   // the thread objects go with this one, their children
}

void UpdateController::stopAutomaticCheck()
{
    if (!m_thread)
        return;
    // Its requests look for this and end within a fraction of a second.
    m_thread->requestInterruption();
    m_thread->wait();
    // What it found, on its way to this thread still, is no longer wanted.
    ++m_generation;
    m_thread = nullptr;
}

UpdateController::Outcome UpdateController::runCheck(SelfUpdate &update, int runningVersion,
                                                     const SelfUpdate::FileId &running)
{
    Outcome outcome;
    const SelfUpdate::Published published = update.fetchVersion(update.versionUrl());
    if (!published.ok) {
        outcome.detail = published.error;
        return outcome;
    }
    if (published.number <= runningVersion) {
        outcome.kind = Outcome::UpToDate;
        return outcome;
    }
    const bool installed = update.install(runningVersion, running);
    outcome.kind = installed ? Outcome::Installed : Outcome::InstallFailed;
    outcome.detail = update.lastError();
    return outcome;
}

bool UpdateController::serverUsable(SelfUpdate &update, bool bMessage)
{
    if (update.serverUsable())
        return true;
    // Without a web address no check can ever start: stop trying at each start.
    try {
        m_app.settings.WriteBoolToIni(SettingKeys::UpdatesAtStartup, false);
    } catch (const CryoError &e) {
        if (bMessage)
            m_ui.showError(e.message());
    }
    if (bMessage)
        m_ui.showMessage(m_app.L(QStringLiteral("could_not_check_for_updates")));
    else
        setNote(QStringLiteral("could_not_check_for_updates"));
    return false;
}

void UpdateController::startupCheck()
{
    if (m_thread
        || !m_app.settings.ReadBoolFromIni(SettingKeys::UpdatesAtStartup, SettingKeys::UpdatesAtStartupDefault))
        return;
    // Everything the thread uses is its own, taken from the settings here.
    struct Job
    {
        Job(AppContext &app, const QByteArray &key, const std::optional<HttpClient::Limits> &limits)
            : update(makeUpdate(app, http, key, limits))
        {
        }
        HttpClient http;
        SelfUpdate update;
        Outcome outcome;
    };
    auto job = std::make_shared<Job>(m_app, m_publicKey, m_limits);
    if (!serverUsable(job->update, false))
        return;
    const int version = m_app.version;
    const SelfUpdate::FileId running = m_runningProgram;
    QThread *thread =
        QThread::create([job, version, running] { job->outcome = runCheck(job->update, version, running); });
    thread->setParent(this);
    connect(thread, &QThread::finished, this, [this, job, thread, generation = m_generation] {
        // finished comes from the thread's last steps: let it end first.
        thread->wait();
        delete thread;
        if (generation != m_generation)
            return;
        m_thread = nullptr;
        if (job->outcome.kind == Outcome::Installed)
            restart(job->update, false);
        else
            report(job->outcome, false);
    });
    m_thread = thread;
    thread->start();
}

void UpdateController::CheckForUpdates(bool bMessage)
{
    // One check at a time: this one, asked for now, in place of the automatic one.
    stopAutomaticCheck();
    HttpClient http;
    SelfUpdate update = makeUpdate(m_app, http, m_publicKey, m_limits);
    if (!serverUsable(update, bMessage))
        return;
    if (!GetVersionIDHTML(update.versionUrl(), bMessage))
        report(Outcome{}, bMessage);
}

bool UpdateController::GetVersionIDHTML(const QUrl &sURL, bool bMessage)
{
    HttpClient http;
    SelfUpdate update = makeUpdate(m_app, http, m_publicKey, m_limits);
    SelfUpdate::Published published;
    {
        SplashGuard splash;
        published = update.fetchVersion(sURL);
    }
    if (!published.ok)
        return false;
    if (published.number > m_app.version) {
        installAndRestart(bMessage);   // reports its own failure
        return true;
    }
    report(Outcome{Outcome::UpToDate, {}}, bMessage);
    return true;
}

bool UpdateController::installAndRestart(bool bMessage)
{
    HttpClient http;
    SelfUpdate update = makeUpdate(m_app, http, m_publicKey, m_limits);
    bool installed = false;
    {
        SplashGuard splash;
        installed = update.install(m_app.version, m_runningProgram);
    }
    if (!installed) {
        report(Outcome{Outcome::InstallFailed, update.lastError()}, bMessage);
        return false;
    }
    restart(update, bMessage);
    return true;
}

void UpdateController::report(const Outcome &outcome, bool bMessage)
{
    switch (outcome.kind) {
    case Outcome::Unreachable:
        if (bMessage)
            m_ui.showMessage(m_app.L(QStringLiteral("update_check_unreachable")));
        else
            setNote(QStringLiteral("update_check_unreachable_note"));
        break;
    case Outcome::UpToDate:
        if (bMessage)
            m_ui.showMessage(m_app.L(QStringLiteral("you_have_the_latest_version_of_Cryoledger")));
        else
            setNote(QString());
        break;
    case Outcome::InstallFailed:
        if (bMessage)
            m_ui.showMessage(m_app.L(QStringLiteral("Unable_to_download_file")) + QStringLiteral("\n\n")
                             + outcome.detail);
        else
            setNote(QStringLiteral("update_check_failed_note"));
        break;
    case Outcome::Installed:
        break;
    }
}

void UpdateController::restart(SelfUpdate &update, bool bMessage)
{
    // A dialog open means work under way that ending now would lose.
    if (!bMessage && QApplication::activeModalWidget()) {
        setNote(QStringLiteral("update_check_installed_note"));
        return;
    }
    if (!update.launch()) {
        // The new program is in place and starts next time; this one goes on.
        if (bMessage)
            m_ui.showError(m_app.L(QStringLiteral("update_not_started")).arg(update.programFile()));
        else
            setNote(QStringLiteral("update_check_installed_note"));
        return;
    }
    m_exit(0);
}

void UpdateController::setNote(const QString &key)
{
    m_note = key.isEmpty() ? QString() : m_app.L(key);
    emit noteChanged(m_note);
}
