#pragma once

#include <QDialog>

class AppContext;
class UserInterface;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a database on a server ("host/port:path") and connects to it at
// once; a failed connect keeps the dialog open for another try.
class TNetworkdbForm : public QDialog
{
    Q_OBJECT

public:
    TNetworkdbForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QPushButton *Button2;
    QPushButton *Button1;

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Closes the connection and opens it on database. On success the path is
    // stored and every list is read from the new database; on failure the
    // driver's text is shown and the connection stays closed.
    bool connectTo(const QString &database);

    AppContext &m_app;
    UserInterface &m_ui;
    bool m_centred = false;
};
