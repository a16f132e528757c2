#pragma once

#include "update/HttpClient.h"
#include "update/SelfUpdate.h"
#include "update/UpdateSignature.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class AppContext;
class QThread;
class UserInterface;

// "Help" / "Check for updates" and the automatic check at start-up: asks the
// update server for its version number and, when it is higher than this
// program's, installs the signed program file from there and restarts into
// it. The menu command blocks the window under the splash window and answers
// with a message; the automatic check runs on a thread of its own once the
// window is filled and only ever leaves a note (noteChanged).
class UpdateController : public QObject
{
    Q_OBJECT

public:
    UpdateController(AppContext &app, UserInterface &ui, QObject *parent = nullptr);
    // Stops an automatic check under way and waits for its thread.
    ~UpdateController() override;

    // Runs the check; bMessage true answers with messages, false is the
    // quiet form, whose outcome is only a note.
    void CheckForUpdates(bool bMessage);
    // Fetches the published number from sURL and compares; a higher one runs
    // the self-update. False when the number could not be had.
    bool GetVersionIDHTML(const QUrl &sURL, bool bMessage);
    // Installs the server's program file and ends the process in it. False
    // when that failed ("Unable_to_download_file" shown).
    bool UpdateCryoledger2() { return installAndRestart(true); }
    // The menu command: updates only when the server's number is higher.
    void UpdateCryoledger1Click() { CheckForUpdates(true); }
    // The start-up step, when "Updates" / "startup" is on: the quiet check on
    // a thread of its own; returns at once.
    void startupCheck();
    bool checkRunning() const { return m_thread != nullptr; }
    // The last note of the automatic check; empty while there is none.
    QString note() const { return m_note; }

    // For tests: shorter time limits, their own key, and an end that does
    // not end the test.
    void setLimits(const HttpClient::Limits &limits) { m_limits = limits; }
    void setPublicKey(const QByteArray &key) { m_publicKey = key; }
    using ExitFunction = std::function<void(int code)>;
    void setExitFunction(ExitFunction exit) { m_exit = std::move(exit); }

signals:
    // A short line for the main window's status bar.
    void noteChanged(const QString &text);

private:
    // What came of a check, for messages or a note.
    struct Outcome
    {
        enum Kind { Unreachable, UpToDate, Installed, InstallFailed } kind = Unreachable;
        QString detail;
    };
    static Outcome runCheck(SelfUpdate &update, int runningVersion, const SelfUpdate::FileId &running);
    void report(const Outcome &outcome, bool bMessage);
    bool installAndRestart(bool bMessage);
    // Starts the installed program and ends this one; the quiet form leaves
    // a program the user is working in (a dialog open) running.
    void restart(SelfUpdate &update, bool bMessage);
    void setNote(const QString &key);
    void stopAutomaticCheck();
    bool serverUsable(SelfUpdate &update, bool bMessage);

    AppContext &m_app;
    UserInterface &m_ui;
    std::optional<HttpClient::Limits> m_limits;
    QByteArray m_publicKey = UpdateSignature::builtInPublicKey();
    ExitFunction m_exit;
    // The program file as it was when this program started: the one running.
    SelfUpdate::FileId m_runningProgram;
    QThread *m_thread = nullptr;   // the automatic check under way
    int m_generation = 0;          // counts the automatic checks stopped
    QString m_note;
};
