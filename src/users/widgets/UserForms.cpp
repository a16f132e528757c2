/*
 * Builds the account dialogs. TNewUserForm collects a name, a password and a rights level.
 * TEditUserForm reuses that layout, adds a remove-password box and fills the fields from an
 * existing account. The rights drop-down's index is the level itself, with index 0 the
 * administrator level, and level() gives nullopt when nothing is selected. User changes to the
 * level go through UserRightsCBChange. It restores the earlier level when the signed-in user may
 * not choose levels, and through keepAdministratorLevel it holds an account at level 0. Texts
 * start in English and are replaced from the language table each time the form is shown.
 */
#include "users/widgets/UserForms.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "base/Rights.h"
#include "users/widgets/FieldNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Index of the administrator level in the rights drop-down, which is also the level value.
constexpr int AdministratorLevel = 0;

} // namespace

TNewUserForm::TNewUserForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : QDialog(parent), m_app(app), m_ui(ui), m_accounts(app)
{
    setObjectName(QStringLiteral("NewUserForm"));
    setWindowTitle(QStringLiteral("New user account"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    UserNameEdit = new QLineEdit(this);
    UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
    UserPasswordEdit = new QLineEdit(this);
    UserPasswordEdit->setObjectName(QStringLiteral("UserPasswordEdit"));
    UserPasswordEdit->setEchoMode(QLineEdit::Password);
    CheckBox1 = new QCheckBox(QStringLiteral("Show characters"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    UserRightsCB = new QComboBox(this);
    UserRightsCB->setObjectName(QStringLiteral("UserRightsCB"));
    // Items are added in level order, so an item's index is its level.
    UserRightsCB->addItems(Rights::levelChoices());

    Label1 = new QLabel(QStringLiteral("User name:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(UserNameEdit);
    Label2 = new QLabel(QStringLiteral("Password:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(UserPasswordEdit);
    Label3 = new QLabel(QStringLiteral("Rights:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setBuddy(UserRightsCB);

    // Together, in the platform's order; Return saves, Escape cancels.
    auto *buttons = new QDialogButtonBox(this);
    buttons->setContentsMargins(16, 4, 16, 12);
    CancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    SaveButton = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    for (QPushButton *b : {CancelButton, SaveButton})
        b->setAutoDefault(false);
    SaveButton->setDefault(true);
    // Save stays disabled until the name box has text.
    SaveButton->setEnabled(false);

    auto *fields = new QGridLayout;
    fields->setContentsMargins(16, 12, 16, 4);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(UserNameEdit, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(UserPasswordEdit, 1, 1);
    fields->addWidget(CheckBox1, 2, 1);
    // Row 3 is left free for the edit form's remove-password box.
    fields->addWidget(Label3, 4, 0);
    fields->addWidget(UserRightsCB, 4, 1);
    fields->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(403, 182);

    connect(UserNameEdit, &QLineEdit::textChanged, this,
            [this](const QString &name) { SaveButton->setEnabled(!name.isEmpty()); });
    // Ticking shows the password; clearing the tick does not hide it again.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        // Only user changes reach UserRightsCBChange, because every setting made in code is
        // wrapped in a QSignalBlocker.
        if (on)
            UserPasswordEdit->setEchoMode(QLineEdit::Normal);
    });
    connect(UserRightsCB, &QComboBox::currentIndexChanged, this, &TNewUserForm::UserRightsCBChange);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(SaveButton, &QPushButton::clicked, this, &TNewUserForm::SaveButtonClick);
    nameFields();
}

void TNewUserForm::nameFields()
{
    nameFieldsAfterLabels({Label1, Label2, Label3});
    CheckBox1->setAccessibleName(CheckBox1->text());
}

void TNewUserForm::setLevel(int level)
{
    const QSignalBlocker blocker(UserRightsCB);
    // The blocker keeps this setting from running the rights checks. A level outside the list
    // clears the selection: setLevel(-1), or a level past the last item, gives index -1 and
    // level() then returns nullopt.
    UserRightsCB->setCurrentIndex(level >= 0 && level < UserRightsCB->count() ? level : -1);
    // Remembers the opening index as the fallback for UserRightsCBChange.
    m_openedLevel = UserRightsCB->currentIndex();
}

std::optional<int> TNewUserForm::level() const
{
    const int index = UserRightsCB->currentIndex();
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

void TNewUserForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The form is centred on its screen only when first shown. Later showings keep its current
    // position.
    if (!m_centred) {
        m_centred = true;
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    // Runs on every showing, so a language change applies the next time the form opens.
    FormShow();
}

void TNewUserForm::FormShow()
{
    UserNameEdit->setFocus();
    setWindowTitle(m_app.L(QStringLiteral("Add_new")));
    Label1->setText(m_app.L(QStringLiteral("User_name")));
    Label2->setText(m_app.L(QStringLiteral("Enter_password")));
    Label3->setText(m_app.L(QStringLiteral("Rights")));
    CheckBox1->setText(m_app.L(QStringLiteral("show_character")));
    CancelButton->setText(m_app.L(QStringLiteral("Cancel")));
    SaveButton->setText(m_app.L(QStringLiteral("Save")));
    for (int i = 0; i < UserRightsCB->count(); ++i)
        UserRightsCB->setItemText(i, m_app.L(QStringLiteral("rights_level_%1").arg(i)));
    nameFields();
}

void TNewUserForm::UserRightsCBChange()
{
    if (!m_accounts.mayChooseLevels()) {
        const QSignalBlocker blocker(UserRightsCB);
        // The fallback is the level set through setSelectedRights, else the level the form opened
        // with. Either is cleared to no selection when out of range.
        const int back = m_selectedRights.value_or(m_openedLevel);
        UserRightsCB->setCurrentIndex(back >= 0 && back < UserRightsCB->count() ? back : -1);
        m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
        CancelButton->setFocus();
        return;
    }
    const int chosen = UserRightsCB->currentIndex();
    bool keep = false;
    try {
        // When the check itself fails, the error is shown and the chosen level stays.
        keep = chosen >= 0 && keepAdministratorLevel(chosen);
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
    if (keep) {
        const QSignalBlocker blocker(UserRightsCB);
        // The drop-down returns to the administrator level, with signals blocked so this method
        // does not run again.
        UserRightsCB->setCurrentIndex(AdministratorLevel);
        m_ui.showMessage(m_app.L(QStringLiteral("You_are_required_to_ahve_one_admin_account")));
    }
}

bool TNewUserForm::keepAdministratorLevel(int)
{
    // A new account can never be the last administrator, so this form never forces the level back.
    return false;
}

void TNewUserForm::SaveButtonClick()
{
    // level() is nullopt when nothing is selected, which does not equal 0, so only an explicit
    // administrator choice is refused. Save then stays disabled until the name is edited again.
    if (level() == AdministratorLevel && !m_accounts.mayChooseLevels()) {
        m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
        SaveButton->setEnabled(false);
        return;
    }
    // The form only accepts; adding or saving the account is left to the caller of the dialog.
    accept();
}

TEditUserForm::TEditUserForm(AppContext &app, UserInterface &ui, const UserAccount &account, QWidget *parent)
    : TNewUserForm(app, ui, parent), m_account(account)
{
    setObjectName(QStringLiteral("EditUserForm"));
    setWindowTitle(QStringLiteral("Edit user account"));
    // Unlike the new-account form, this form gets a close button in its title bar.
    setWindowFlags(windowFlags() | Qt::WindowCloseButtonHint);

    RemovePasswordCheckBox = new QCheckBox(QStringLiteral("Remove password"), this);
    RemovePasswordCheckBox->setObjectName(QStringLiteral("RemovePasswordCheckBox"));
    RemovePasswordCheckBox->setAccessibleName(RemovePasswordCheckBox->text());
    RemovePasswordCheckBox->setToolTip(
        QStringLiteral("The account then signs in with an empty password box."));
    // itemAt(0) is the field grid the base constructor added first, and the box goes into its free
    // row 3.
    if (auto *fields = qobject_cast<QGridLayout *>(layout()->itemAt(0)->layout()))
        fields->addWidget(RemovePasswordCheckBox, 3, 1);
    // Removing clears and disables the password box and the show-characters box. Clearing the tick
    // enables them again.
    connect(RemovePasswordCheckBox, &QCheckBox::toggled, this, [this](bool remove) {
        if (remove)
            UserPasswordEdit->clear();
        UserPasswordEdit->setEnabled(!remove);
        CheckBox1->setEnabled(!remove);
    });
    setAccount(account);
}

void TEditUserForm::setAccount(const UserAccount &account)
{
    // Stored first, so keepAdministratorLevel checks the account as it is now.
    m_account = account;
    // Only an administrator may leave an account without a password.
    const bool offered = account.hasPassword() && m_app.IsAdmin();
    // Clearing a ticked box emits toggled, which re-enables the password fields. A box that was
    // already clear emits nothing.
    RemovePasswordCheckBox->setChecked(false);
    RemovePasswordCheckBox->setVisible(offered);
    if (offered)
        resize(size().expandedTo(QSize(403, 206)));
    UserNameEdit->setText(account.name);
    UserPasswordEdit->clear();
    // An account with no level shows no selection.
    setLevel(account.level().value_or(-1));
}

void TEditUserForm::showChange(const AccountChange &change)
{
    UserNameEdit->setText(change.name);
    setLevel(change.rights.value_or(-1));
    UserPasswordEdit->setText(change.password);
    // Set last: when removal is ticked, its handler clears and disables the password box set just
    // above.
    RemovePasswordCheckBox->setChecked(change.removePassword);
}

void TEditUserForm::FormShow()
{
    TNewUserForm::FormShow();
    setWindowTitle(m_app.L(QStringLiteral("Edit")));
    RemovePasswordCheckBox->setText(m_app.L(QStringLiteral("remove_password")));
    RemovePasswordCheckBox->setAccessibleName(RemovePasswordCheckBox->text());
    RemovePasswordCheckBox->setToolTip(m_app.L(QStringLiteral("remove_password_hint")));
}

bool TEditUserForm::keepAdministratorLevel(int chosen)
{
    // True when the account would leave administrator level while it is the last administrator.
    return chosen != AdministratorLevel && m_accounts.isLastAdministrator(m_account);
}

AccountChange TEditUserForm::change() const
{
    AccountChange c;
    c.name = UserNameEdit->text();
    c.rights = level();
    c.removePassword = RemovePasswordCheckBox->isChecked();
    // When removal is ticked, the password is left empty even if the box still holds text.
    c.password = c.removePassword ? QString() : UserPasswordEdit->text();
    return c;
}
