#pragma once

#include "users/AccountService.h"

#include <QDialog>

#include <optional>

class AppContext;
class UserInterface;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The account dialog: name, password and rights level of a new account. It
// validates nothing beyond the rights rules; the command saves what it holds.
class TNewUserForm : public QDialog
{
    Q_OBJECT

public:
    TNewUserForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

    // Selects a level without running the drop-down's rules; -1 selects none.
    void setLevel(int level);
    // The chosen level; nullopt when no item is selected.
    std::optional<int> level() const;
    // Where the drop-down returns when a user who may not pick levels changes
    // it: the rights of the account selected in the user grid.
    void setSelectedRights(std::optional<int> level) { m_selectedRights = level; }

    QLabel *Label1;
    QLineEdit *UserNameEdit;
    QLabel *Label2;
    QLineEdit *UserPasswordEdit;
    QCheckBox *CheckBox1;
    QLabel *Label3;
    QComboBox *UserRightsCB;
    QPushButton *CancelButton;
    QPushButton *SaveButton;

public slots:
    virtual void FormShow();
    void UserRightsCBChange();
    void SaveButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    // The edit dialog keeps the last administrator at level 0.
    virtual bool keepAdministratorLevel(int chosen);
    void nameFields();

    AppContext &m_app;
    UserInterface &m_ui;
    AccountService m_accounts;
    std::optional<int> m_selectedRights;
    int m_openedLevel = -1;
    bool m_centred = false;
};

// The same dialog on an existing account. Administrators also get a way to
// remove the account's password, since an empty password box keeps it.
class TEditUserForm : public TNewUserForm
{
    Q_OBJECT

public:
    TEditUserForm(AppContext &app, UserInterface &ui, const UserAccount &account, QWidget *parent = nullptr);

    const UserAccount &account() const { return m_account; }
    // Fills the dialog from the account, as when it opened: after another
    // installation changed it, the dialog shows it as stored now.
    void setAccount(const UserAccount &account);
    // Shows a change over the account: what the user typed, merged with
    // another installation's change.
    void showChange(const AccountChange &change);
    // The dialog's values as a change of the account.
    AccountChange change() const;

    QCheckBox *RemovePasswordCheckBox;

public slots:
    void FormShow() override;

protected:
    bool keepAdministratorLevel(int chosen) override;

private:
    UserAccount m_account;
};
