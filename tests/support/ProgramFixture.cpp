#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "base/IniFile.h"
#include "app/widgets/TFm.h"
#include "data/FbConnection.h"
#include "data/SqlQuery.h"
#include "users/PasswordHash.h"
#include "users/widgets/LoginForm.h"

#include <QComboBox>
#include <QLineEdit>

ProgramFixture::ProgramFixture()
    : m_folder(std::make_unique<TestFolder>())
{
}

ProgramFixture::~ProgramFixture()
{
    m_program.reset();
}

void ProgramFixture::sql(const QString &statement, const QVariantMap &params)
{
    auto run = [&](FbConnection &conn) {
        SqlQuery q(conn);
        q.setSql(statement);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.bindValue(it.key(), it.value());
        q.exec();
    };
    if (m_program && m_program->app().DMod.SQLConnection.isOpen()) {
        run(m_program->app().DMod.SQLConnection);
        return;
    }
    FbConnection conn;
    conn.open({m_folder->databasePath(), QStringLiteral("SYSDBA"), QString()});
    run(conn);
}

void ProgramFixture::addAccount(const QString &name, int rights, const QString &password)
{
    static int id = 100;
    sql(QStringLiteral("insert into useraccount (id, name, rights, pwd) values (:id, :n, :r, :p)"),
        {{"id", ++id}, {"n", name}, {"r", rights}, {"p", PasswordHash::forStorage(password)}});
}

bool ProgramFixture::start(const QString &user, const QString &password)
{
    m_program = std::make_unique<Program>(m_folder->path(), m_ui);
    const bool signedIn = m_program->start([&](TLoginForm &form) {
        form.UsernameCB->setCurrentText(user);
        form.UserPasswordEdit->setText(password);
        form.SaveButtonClick();
        return form.loginCompleted();
    });
    if (!signedIn)
        return false;
    m_program->window().show();
    m_program->FormShow();
    return true;
}

void ProgramFixture::stop()
{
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
