#include "users/widgets/AccountsController.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "app/widgets/TFm.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/GridBinding.h"
#include "users/AccountService.h"
#include "users/widgets/UserForms.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

AccountsController::AccountsController(AppContext &app, TFm &window, BrowseController &browse, UserInterface &ui,
                                       QObject *parent)
    : QObject(parent),
      m_app(app),
      m_window(window),
      m_ui(ui),
      m_grid(browse.binding(window.userList().grid)),
      m_runDialog([](QDialog &dialog) { return dialog.exec(); })
{
    m_grid->grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
    const TFm::ListPage &users = m_window.userList();
    connect(users.addButton, &QPushButton::clicked, this, &AccountsController::AddNewUserButtonClick);
    connect(users.editButton, &QPushButton::clicked, this, &AccountsController::EditUserButtonClick);
    connect(users.deleteButton, &QPushButton::clicked, this, &AccountsController::DeleteUserButtonClick);
    // The window switches to the page itself; the grid then shows its current account.
    connect(m_window.settingsStrip().userManagement, &QPushButton::clicked, this,
            &AccountsController::showAccountsPage);
    connect(&m_window, &TFm::userAccountsLinkClicked, this, &AccountsController::showAccountsPage);
}

void AccountsController::showAccountsPage()
{
    m_window.showPage(m_window.userList().page);
    m_grid->showCurrent();
}

void AccountsController::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const AccountRefused &e) {
        m_ui.showMessage(e.message());
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

std::optional<UserAccount> AccountsController::selectedAccount() const
{
    return AccountService(m_app).accountAt(m_grid->dataset().currentRow());
}

std::optional<QString> AccountsController::askPassword(const UserAccount &account, const char *captionKey)
{
    if (!account.hasPassword())
        return QString();
    const std::optional<QString> typed = m_ui.promptText(m_app.L(QString::fromLatin1(captionKey)),
                                                         m_app.L(QStringLiteral("Enter_password")), QString(),
                                                         true);
    if (!typed || !AccountService::passwordMatches(account, *typed)) {
        m_ui.showMessage(m_app.L(QStringLiteral("invalid_password")));
        return std::nullopt;
    }
    return typed;
}

void AccountsController::AddNewUserButtonClick()
{
    run([this] {
        AccountService accounts(m_app);
        accounts.checkMayAdd();
        TNewUserForm form(m_app, m_ui);
        form.setLevel(0);
        if (const std::optional<UserAccount> selected = selectedAccount())
            form.setSelectedRights(selected->level());
        // Text the database cannot store brings the dialog back with what was typed.
        for (;;) {
            if (m_runDialog(form) != QDialog::Accepted)
                return;
            try {
                accounts.add(form.UserNameEdit->text(), form.level().value_or(0), form.UserPasswordEdit->text());
                break;
            } catch (const InputRefused &e) {
                m_ui.showMessage(e.message());
            }
        }
        m_grid->showCurrent();
    });
}

void AccountsController::EditUserButtonClick()
{
    run([this] {
        const std::optional<UserAccount> account = selectedAccount();
        if (!account)
            return;
        AccountService accounts(m_app);
        accounts.checkMayEdit(*account);
        const std::optional<QString> typed = askPassword(*account, "Edit_account");
        if (!typed)
            return;
        TEditUserForm form(m_app, m_ui, *account);
        form.setSelectedRights(account->level());
        for (;;) {
            if (m_runDialog(form) != QDialog::Accepted)
                return;
            try {
                accounts.edit(*account, form.change(), *typed);
                break;
            } catch (const InputRefused &e) {
                m_ui.showMessage(e.message());
            }
        }
        m_grid->showCurrent();
    });
}

void AccountsController::DeleteUserButtonClick()
{
    run([this] {
        const std::optional<UserAccount> account = selectedAccount();
        if (!account)
            return;
        AccountService accounts(m_app);
        accounts.checkMayDelete(*account);
        const std::optional<QString> typed = askPassword(*account, "Delete_account");
        if (!typed)
            return;
        if (!m_ui.askYesNo(m_app.L(QStringLiteral("Do_you_want_to_delete_this_user_account_permanently"))))
            return;
        try {
            accounts.remove(*account, *typed);
        } catch (const AccountRefused &) {
            m_grid->showCurrent();
            throw;
        }
        m_grid->showCurrent();
    });
}
