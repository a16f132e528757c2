#pragma once

#include <QDialog>

#include <functional>

class AppContext;
class UserInterface;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in dialog shown once at start-up. When the database holds no
// account at all it asks for the first administrator instead.
class TLoginForm : public QDialog
{
    Q_OBJECT

public:
    TLoginForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

    // Texts, user list and remembered name; false when the language texts are missing.
    bool prepare();
    bool isCreatingFirstAccount() const { return m_firstAccount; }
    bool loginCompleted() const { return m_completed; }

    QComboBox *UsernameCB;
    QLineEdit *UserPasswordEdit;
    QLineEdit *RepeatPasswordEdit;
    QCheckBox *CheckBox1;
    QPushButton *Cancelbutton;
    QPushButton *SaveButton;

public slots:
    void SaveButtonClick();

signals:
    void aboutToFill();   // the module names are applied to the main window here

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showFirstAccountMode();
    // Another installation created the first account while this dialog asked for it.
    void showSignInMode();
    void createFirstAccount();
    void nameFields();
    // Runs check on a worker while this window's event loop goes on (no input taken).
    bool runAside(const std::function<bool()> &check);

    AppContext &m_app;
    UserInterface &m_ui;
    QLabel *m_usernameLabel;
    QLabel *m_passwordLabel;
    QLabel *m_repeatLabel;
    QLabel *m_showCharLabel;
    QLabel *m_firstAccountNote;
    bool m_completed = false;
    bool m_firstAccount = false;
};
