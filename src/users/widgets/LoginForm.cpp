/*
 * Builds the start-up sign-in dialog. prepare() sets the texts from the language table, fills the
 * name list and the remembered name, and switches to first-account mode when the open database has
 * no accounts. SaveButtonClick then takes one of two paths. In first-account mode it creates the
 * first administrator and signs it in. Otherwise it signs in through LoginService and hands it
 * runAside, which runs the check on a worker thread while the dialog keeps painting.
 * m_firstAccount selects the path, and m_completed records a successful sign-in so that closeEvent
 * can mark any other close as rejected.
 */
#include "users/widgets/LoginForm.h"

#include "base/widgets/DialogButtons.h"
#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "data/DbError.h"
#include "users/AccountService.h"
#include "users/LoginService.h"
#include "users/widgets/FieldNames.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace {
// The dialog's header: a plain band with the program's name.
QLabel *makeHeader(QWidget *parent)
{
    // The band is as wide as the dialog's 413-pixel width, and its 108-pixel height matches the
    // label's fixed height below.
    QPixmap picture(413, 108);
    picture.fill(QColor(0x1f, 0x3b, 0x5c));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    // The title's rectangle stops 20 pixels above the bottom edge, and the subtitle's starts 50
    // pixels down, so the two lines sit one above the other.
    p.drawText(picture.rect().adjusted(20, 0, 0, -20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Cryoledger"));
    f.setPixelSize(13);
    f.setBold(false);
    p.setFont(f);
    p.drawText(picture.rect().adjusted(22, 50, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Laboratory Manager"));
    // The painter is finished before the pixmap is handed to the label.
    p.end();
    auto *image = new QLabel(parent);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(picture);
    image->setFixedHeight(108);
    return image;
}
}

TLoginForm::TLoginForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : QDialog(parent), m_app(app), m_ui(ui)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Log in"));
    // With CustomizeWindowHint, only the listed hints apply, so the title bar has no close button
    // and the dialog stays above other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    UsernameCB = new QComboBox(this);
    UsernameCB->setObjectName(QStringLiteral("UsernameCB"));
    UsernameCB->setEditable(true);
    // The box is editable, so any name can be typed; NoInsert keeps typed names out of the list.
    UsernameCB->setInsertPolicy(QComboBox::NoInsert);
    UserPasswordEdit = new QLineEdit(this);
    UserPasswordEdit->setObjectName(QStringLiteral("UserPasswordEdit"));
    UserPasswordEdit->setEchoMode(QLineEdit::Password);
    // The filter turns Enter in the password box into a sign-in on key release.
    UserPasswordEdit->installEventFilter(this);
    RepeatPasswordEdit = new QLineEdit(this);
    RepeatPasswordEdit->setObjectName(QStringLiteral("RepeatPasswordEdit"));
    RepeatPasswordEdit->setEchoMode(QLineEdit::Password);
    // The repeat row stays hidden until showFirstAccountMode.
    RepeatPasswordEdit->setVisible(false);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    m_usernameLabel = new QLabel(QStringLiteral("User name:"), this);
    m_usernameLabel->setObjectName(QStringLiteral("usernamelabel"));
    m_usernameLabel->setBuddy(UsernameCB);
    m_passwordLabel = new QLabel(QStringLiteral("Password:"), this);
    m_passwordLabel->setObjectName(QStringLiteral("passwordlabel"));
    m_passwordLabel->setBuddy(UserPasswordEdit);
    m_repeatLabel = new QLabel(QStringLiteral("Repeat password:"), this);
    m_repeatLabel->setObjectName(QStringLiteral("repeatpasswordlabel"));
    m_repeatLabel->setBuddy(RepeatPasswordEdit);
    m_repeatLabel->setVisible(false);
    m_showCharLabel = new QLabel(QStringLiteral("Show characters"), this);
    m_showCharLabel->setObjectName(QStringLiteral("showcharlabel"));
    m_showCharLabel->setBuddy(CheckBox1);
    m_firstAccountNote = new QLabel(this);
    m_firstAccountNote->setObjectName(QStringLiteral("FirstAccountLabel"));
    m_firstAccountNote->setWordWrap(true);
    m_firstAccountNote->setVisible(false);

    // Together, in the platform's order; Return signs in, Escape cancels.
    auto *buttons = new QDialogButtonBox(this);
    buttons->setContentsMargins(20, 4, 20, 12);
    Cancelbutton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    Cancelbutton->setObjectName(QStringLiteral("Cancelbutton"));
    SaveButton = buttons->addButton(QStringLiteral("Sign in"), QDialogButtonBox::AcceptRole);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    // With auto-default off on both buttons, only SaveButton answers Return, whichever button last
    // had focus.
    for (QPushButton *b : {Cancelbutton, SaveButton})
        b->setAutoDefault(false);
    SaveButton->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(m_firstAccountNote);
    form->addRow(m_usernameLabel, UsernameCB);
    form->addRow(m_passwordLabel, UserPasswordEdit);
    form->addRow(m_repeatLabel, RepeatPasswordEdit);
    auto *showRow = new QHBoxLayout;
    showRow->addWidget(CheckBox1);
    showRow->addWidget(m_showCharLabel);
    showRow->addStretch();
    form->addRow(QString(), showRow);
    form->setContentsMargins(20, 12, 20, 4);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeHeader(this));
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
    // RepeatPasswordEdit stays in the chain even while hidden, because hidden widgets never take
    // focus.
    DialogButtons::chainTabOrder(QList<QWidget *>{UsernameCB, UserPasswordEdit, RepeatPasswordEdit, CheckBox1}
                                 << DialogButtons::inVisualOrder(buttons));
    resize(413, 269);

    // Ticking shows the password; clearing the tick does not hide it again.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            UserPasswordEdit->setEchoMode(QLineEdit::Normal);
            RepeatPasswordEdit->setEchoMode(QLineEdit::Normal);
        }
    });
    // The buttons are connected directly, not through the box's accepted signal, so Sign in closes
    // the dialog only when SaveButtonClick calls accept().
    connect(Cancelbutton, &QPushButton::clicked, this, &QDialog::reject);
    connect(SaveButton, &QPushButton::clicked, this, &TLoginForm::SaveButtonClick);
    nameFields();
}

void TLoginForm::nameFields()
{
    nameFieldsAfterLabels({m_usernameLabel, m_passwordLabel, m_repeatLabel, m_showCharLabel});
}

bool TLoginForm::prepare()
{
    // Reset on each prepare, so a dialog prepared again starts as not signed in.
    m_completed = false;
    setWindowTitle(m_app.L(QStringLiteral("login")));
    m_usernameLabel->setText(m_app.L(QStringLiteral("username")));
    m_passwordLabel->setText(m_app.L(QStringLiteral("password")));
    m_repeatLabel->setText(m_app.L(QStringLiteral("repeat_password")));
    m_showCharLabel->setText(m_app.L(QStringLiteral("show_character")));
    Cancelbutton->setText(m_app.L(QStringLiteral("cancel")));
    SaveButton->setText(m_app.L(QStringLiteral("login")));
    // When the language lookup gives that text for the user-name label, prepare returns false
    // before touching the database.
    if (m_usernameLabel->text() == QLatin1String("Text missing"))
        return false;
    nameFields();
    // Emitted before the database is queried, so handlers run even when the queries below fail.
    emit aboutToFill();

    LoginService login(m_app);
    UsernameCB->clear();
    try {
        // The first-account check runs only on an open connection. A closed one falls through to
        // filling the list, and any error from that is shown.
        if (m_app.DMod.SQLConnection.isOpen() && !login.hasAccounts()) {
            showFirstAccountMode();
            return true;
        }
        // On failure the error is shown and prepare still returns true, leaving the list empty.
        UsernameCB->addItems(login.PopulateUserCB());
        UsernameCB->setCurrentIndex(0);
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
    // Applied after the list is filled, so the remembered name replaces the first entry. This also
    // happens when filling failed.
    UsernameCB->setCurrentText(m_app.settings.ReadStrFromIni(SettingKeys::UserName));
    // No name remembered: the typing starts with the name, not in the password.
    if (UsernameCB->currentText().isEmpty())
        UsernameCB->setFocus();
    else
        UserPasswordEdit->setFocus();
    return true;
}

void TLoginForm::showFirstAccountMode()
{
    m_firstAccount = true;
    m_firstAccountNote->setText(m_app.L(QStringLiteral("first_account_note")));
    m_firstAccountNote->setVisible(true);
    m_repeatLabel->setVisible(true);
    RepeatPasswordEdit->setVisible(true);
    SaveButton->setText(m_app.L(QStringLiteral("create_account")));
    // The window grows to make room for the note and the repeat row.
    resize(413, 330);
    UsernameCB->setFocus();
}

void TLoginForm::showSignInMode()
{
    m_firstAccount = false;
    m_firstAccountNote->setVisible(false);
    m_repeatLabel->setVisible(false);
    RepeatPasswordEdit->setVisible(false);
    // Both password boxes are cleared, because they were typed for an account that is no longer
    // being created.
    RepeatPasswordEdit->clear();
    UserPasswordEdit->clear();
    SaveButton->setText(m_app.L(QStringLiteral("login")));
    resize(413, 269);
    UsernameCB->clear();
    // This call is outside any local try. Its errors reach the CryoError handler in
    // SaveButtonClick, through createFirstAccount.
    UsernameCB->addItems(LoginService(m_app).PopulateUserCB());
    UsernameCB->setCurrentIndex(0);
    UserPasswordEdit->setFocus();
}

void TLoginForm::SaveButtonClick()
{
    try {
        if (m_firstAccount) {
            createFirstAccount();
            return;
        }
        LoginService login(m_app);
        // signIn receives this wrapper as its way to run a check, so the check runs through
        // runAside and off the GUI thread.
        const auto aside = [this](const std::function<bool()> &check) { return runAside(check); };
        switch (login.signIn(UsernameCB->currentText(), UserPasswordEdit->text(), aside)) {
        case LoginService::Result::NoSuchAccount:
            return;   // an unknown name is ignored
        case LoginService::Result::WrongPassword:
            m_ui.showMessage(m_app.L(QStringLiteral("invalid_password")));
            return;
        case LoginService::Result::SignedIn:
            // Set before accept so that the result and loginCompleted() agree.
            m_completed = true;
            accept();
            return;
        }
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

bool TLoginForm::runAside(const std::function<bool()> &check)
{
    // The password hash takes a tenth of a second or more: the windows keep
    // painting meanwhile, and a second press waits for the first.
    QEventLoop loop;
    // result and failure are written only by the worker and read only after join, so the two
    // threads never touch them at once.
    bool result = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            result = check();
        } catch (...) {
            failure = std::current_exception();
        }
        // The quit is queued onto the loop's thread. If the worker finishes before loop.exec
        // starts, the call waits in the queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    setCursor(Qt::BusyCursor);
    // Input events are held back, so clicks and keys made during the check are not handled until
    // it ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The thread must be joined before it is destroyed. Joining after the loop keeps the GUI
    // thread free while the check runs.
    worker.join();
    unsetCursor();
    // A failure from the worker is raised again on the GUI thread, where SaveButtonClick's
    // CryoError handler can report it.
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

void TLoginForm::createFirstAccount()
{
    // The name is trimmed and the passwords are not, so spaces count in a password.
    const QString name = UsernameCB->currentText().trimmed();
    if (name.isEmpty()) {
        m_ui.showMessage(m_app.L(QStringLiteral("type_administrator_name")));
        return;
    }
    // Two empty boxes are equal, so the first administrator can be created without a password.
    if (UserPasswordEdit->text() != RepeatPasswordEdit->text()) {
        m_ui.showMessage(m_app.L(QStringLiteral("passwords_differ")));
        return;
    }
    LoginService login(m_app);
    try {
        // False means another installation created an account meanwhile. The dialog switches to
        // ordinary sign-in with the new name list.
        if (!login.createFirstAdministrator(name, UserPasswordEdit->text())) {
            showSignInMode();
            m_ui.showMessage(m_app.L(QStringLiteral("first_account_created_elsewhere")));
            return;
        }
    } catch (const InputRefused &e) {
        m_ui.showMessage(e.message());
        UsernameCB->setFocus();
        return;
    }
    // signIn is called without the background runner here. A result other than SignedIn leaves the
    // dialog open without a message.
    if (login.signIn(name, UserPasswordEdit->text()) == LoginService::Result::SignedIn) {
        m_completed = true;
        accept();
    }
}

bool TLoginForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the password box signs in when released; pressing it does nothing.
    if (watched == UserPasswordEdit && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The press is swallowed as well, so the dialog's default button does not fire on it, and
        // the sign-in happens once, on release.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (event->type() == QEvent::KeyRelease)
                SaveButton->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginForm::closeEvent(QCloseEvent *event)
{
    // Any close without a successful sign-in leaves the dialog's result as Rejected.
    if (!m_completed)
        setResult(QDialog::Rejected);
    QDialog::closeEvent(event);
}
