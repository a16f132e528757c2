/*
 * Runs the whole program in tests. Each sign-in builds a new Program on the test folder with the
 * fixture's scripted UI, and a login runner fills the login form. start signs in and then shows
 * the window, stop runs FormDestroy before deleting the program, and restart does both. sql uses
 * the running program's connection while it is open, and otherwise a temporary SYSDBA connection
 * to the folder's database. runProgram is a separate path that builds its own QApplication and
 * runs one program to the end.
 */
#include "ProgramFixture.h"
#include "DbFixture.h"

#include "context/AppContext.h"
#include "base/IniFile.h"
#include "app/widgets/ShutdownSignals.h"
#include "app/widgets/TFm.h"
#include "data/FbConnection.h"
#include "users/PasswordHash.h"
#include "users/widgets/LoginForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkProxy>

ProgramFixture::ProgramFixture(TestFolder::Contents contents)
    : m_folder(std::make_unique<TestFolder>(contents))
{
}

ProgramFixture::~ProgramFixture()
{
    // Deleted explicitly, so the program is gone before the folder it works in is removed.
    m_program.reset();
}

void ProgramFixture::sql(const QString &statement, const QVariantMap &params)
{
    if (m_program && m_program->app().DMod.SQLConnection.isOpen())
        DbFixture::execOn(m_program->app().DMod.SQLConnection, statement, params);
    else
        DbFixture::execIn({m_folder->databasePath(), QStringLiteral("SYSDBA"), QString()}, statement, params);
}

void ProgramFixture::addAccount(const QString &name, int rights, const QString &password)
{
    // The counter is static and shared by every fixture in the process, so ids run 101, 102 and so
    // on and never repeat within one run, even across fresh databases.
    static int id = 100;
    sql(QStringLiteral("insert into useraccount (id, name, rights, pwd) values (:id, :n, :r, :p)"),
        {{"id", ++id}, {"n", name}, {"r", rights}, {"p", PasswordHash::forStorage(password)}});
}

Program::LoginRunner ProgramFixture::signInAs(const QString &user, const QString &password)
{
    // The runner captures user and password by copy, so it can run after this call returns. Its
    // result is whether the login completed after the save click.
    return [=](TLoginForm &form) {
        form.UsernameCB->setCurrentText(user);
        form.UserPasswordEdit->setText(password);
        form.SaveButtonClick();
        return form.loginCompleted();
    };
}

bool ProgramFixture::signIn(const Program::LoginRunner &signIn)
{
    m_program = std::make_unique<Program>(m_folder->path(), m_ui);
    return m_program->start(signIn);
}

void ProgramFixture::show()
{
    m_program->window().show();
    m_program->FormShow();
}

bool ProgramFixture::start(const Program::LoginRunner &signIn)
{
    if (!this->signIn(signIn))
        return false;
    show();
    return true;
}

bool ProgramFixture::start(const QString &user, const QString &password)
{
    return start(signInAs(user, password));
}

void ProgramFixture::stop()
{
    // Does nothing when no program exists, so restart also works before the first start.
    if (!m_program)
        return;
    m_program->FormDestroy();
    m_program.reset();
}

bool ProgramFixture::restart(const QString &user, const QString &password)
{
    stop();
    return start(user, password);
}

QString ProgramFixture::setting(const QString &section, const QString &key, const QString &file)
{
    return IniFile(m_folder->file(file)).readString(section, key);
}

int ProgramFixture::runProgram(int &argc, char **argv, const QString &folder,
                               const std::function<bool(Program &, TLoginForm &)> &signIn)
{
    ShutdownSignals::blockInEveryThread();   // as the program's own entry does, before any thread starts
    QApplication application(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);   // the tests' servers are on this machine
    ScriptedUi ui;
    Program program(folder, ui);
    const int rc = program.run([&](TLoginForm &form) { return signIn(program, form); });
    // Everything the scripted UI showed, errors first, is printed as warnings so it appears in the
    // test output.
    for (const QString &text : ui.errors + ui.messages)
        qWarning("shown: %s", qPrintable(text));
    return rc;
}
