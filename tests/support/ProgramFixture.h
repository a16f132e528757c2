#pragma once

#include "ScriptedUi.h"
#include "TestFolder.h"

#include "app/widgets/Program.h"

#include <QVariantMap>
#include <functional>
#include <memory>

// A whole program on a fresh program folder, signed in and filled, with its
// questions answered by script: the one way the tests start the program.
class ProgramFixture
{
public:
    explicit ProgramFixture(TestFolder::Contents contents = TestFolder::WithDatabase);
    ~ProgramFixture();

    // Adds an account before start(); the password is stored hashed.
    void addAccount(const QString &name, int rights, const QString &password = QString());
    // Runs a statement on the folder's database (before or after start()).
    void sql(const QString &statement, const QVariantMap &params = {});

    // The sign-in a person makes: the name and password typed, "Sign in" pressed.
    static Program::LoginRunner signInAs(const QString &user, const QString &password = QString());
    // Starts, signs in as the account and fills the window; false when sign-in failed.
    bool start(const QString &user, const QString &password = QString());
    bool start(const Program::LoginRunner &signIn);
    // Starts up to the sign-in's end, the window not yet shown or filled
    // (show() does that); false when sign-in failed or never came.
    bool signIn(const Program::LoginRunner &signIn);
    void show();
    // Ends the program as closing its window does, then starts it again.
    bool restart(const QString &user, const QString &password = QString());
    // Ends the program as closing its window does.
    void stop();

    TestFolder &folder() { return *m_folder; }
    ScriptedUi &ui() { return m_ui; }
    Program &program() { return *m_program; }
    QString setting(const QString &section, const QString &key, const QString &file = QStringLiteral("Cryoledger_en.ini"));

    // Runs this test program as the whole program on a program folder, signed
    // in by script, and returns its exit code: for the tests that watch a
    // program from outside (signals, an update that ends it). What it showed
    // goes to the error output.
    static int runProgram(int &argc, char **argv, const QString &folder,
                          const std::function<bool(Program &, TLoginForm &)> &signIn);

private:
    std::unique_ptr<TestFolder> m_folder;
    ScriptedUi m_ui;
    std::unique_ptr<Program> m_program;
};
