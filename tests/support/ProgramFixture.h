#pragma once

#include "ScriptedUi.h"
#include "TestFolder.h"

#include "app/widgets/Program.h"

#include <QVariantMap>
#include <memory>

// A whole program on a fresh program folder, signed in and filled, with its
// questions answered by script.
class ProgramFixture
{
public:
    ProgramFixture();
    ~ProgramFixture();

    // Adds an account before start(); the password is stored hashed.
    void addAccount(const QString &name, int rights, const QString &password = QString());
    // Runs a statement on the folder's database (before or after start()).
    void sql(const QString &statement, const QVariantMap &params = {});
    // Starts, signs in as the account and fills the window; false when sign-in failed.
    bool start(const QString &user, const QString &password = QString());
    // Ends the program as closing its window does, then starts it again.
    bool restart(const QString &user, const QString &password = QString());
    void stop();

    TestFolder &folder() { return *m_folder; }
    ScriptedUi &ui() { return m_ui; }
    Program &program() { return *m_program; }
    QString setting(const QString &section, const QString &key, const QString &file = QStringLiteral("Cryoledger_en.ini"));

private:
    std::unique_ptr<TestFolder> m_folder;
    ScriptedUi m_ui;
    std::unique_ptr<Program> m_program;
};
