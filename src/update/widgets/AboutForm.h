#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;
class QLabel;
class QPushButton;
class UserInterface;

// "Help" / "About": the version, the system, the database in use and the
// switch for the update check at start-up. The box is ticked whenever the
// window opens; only "Ok" writes it.
class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    TAboutForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

    QLabel *HeadingLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *OsLabel = nullptr;
    QLabel *DatabaseLabel = nullptr;
    QLabel *WebSiteLabel = nullptr;
    QCheckBox *UpdateCheck = nullptr;
    QPushButton *OkButton = nullptr;

    void OkButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    AppContext &m_app;
    UserInterface &m_ui;
};
