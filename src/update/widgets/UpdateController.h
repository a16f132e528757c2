#pragma once

#include "update/HttpClient.h"
#include "update/UpdateSignature.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>

class AppContext;
class UserInterface;

// "Help" / "Check for updates" and the quiet check at start-up: asks the
// update server for its version number and, when it is higher than this
// program's, installs the signed program file from there and restarts into
// it. Everything blocks the window while it runs, under the splash window.
class UpdateController : public QObject
{
    Q_OBJECT

public:
    UpdateController(AppContext &app, UserInterface &ui, QObject *parent = nullptr);

    // Runs the check with its messages; bMessage false is the quiet form,
    // which says nothing when the program is up to date.
    void CheckForUpdates(bool bMessage);
    // Fetches the published number from sURL and compares; a higher one runs
    // the self-update. False when the number could not be had.
    bool GetVersionIDHTML(const QUrl &sURL, bool bMessage);
    // Installs the server's program file and ends the process in it. Returns
    // (false, "Unable_to_download_file" shown) only when that failed.
    bool UpdateCryoledger2();
    // The menu command: updates only when the server's number is higher.
    void UpdateCryoledger1Click() { CheckForUpdates(true); }
    // The start-up step: the quiet check when "Updates" / "startup" is on.
    void startupCheck();

    // For tests: shorter time limits, their own key, and an end that does
    // not end the test.
    void setLimits(const HttpClient::Limits &limits) { m_limits = limits; }
    void setPublicKey(const QByteArray &key) { m_publicKey = key; }
    using ExitFunction = std::function<void(int code)>;
    void setExitFunction(ExitFunction exit) { m_exit = std::move(exit); }

private:
    AppContext &m_app;
    UserInterface &m_ui;
    HttpClient::Limits m_limits;
    QByteArray m_publicKey = UpdateSignature::builtInPublicKey();
    ExitFunction m_exit;
};
