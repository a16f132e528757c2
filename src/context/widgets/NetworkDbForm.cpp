/*
 * Dialog that takes a server database path and, when Connect is pressed, closes the current
 * connection and opens the typed one. Button1Click drives connectTo. That method reports a refused
 * open itself and returns false, so the dialog stays open for another try. On success the path is
 * stored, every list is reloaded and the dialog is accepted. The dialog is centred on its screen
 * at its first show only.
 */
#include "context/widgets/NetworkDbForm.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "data/DatabaseFiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TNetworkdbForm::TNetworkdbForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : QDialog(parent), m_app(app), m_ui(ui)
{
    setObjectName(QStringLiteral("NetworkdbForm"));
    setWindowTitle(app.L(QStringLiteral("network_database")));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);

    // A sample in the host/port:path shape, for the user to overwrite.
    Edit1 = new QLineEdit(QStringLiteral("computer-name/3050:c:\\..\\db.fdb"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1 = new QLabel(app.L(QStringLiteral("network_database_path")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(Edit1);
    Label2 = new QLabel(app.L(QStringLiteral("network_database_example")).arg(QStringLiteral("PC1/3050:c:\\db.fdb")), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(Edit1);

    // Together, in the platform's order; Return connects, Escape cancels.
    auto *buttons = new QDialogButtonBox(this);
    Button2 = buttons->addButton(app.L(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = buttons->addButton(app.L(QStringLiteral("connect")), QDialogButtonBox::AcceptRole);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Neither button takes Return just by having focus; only Connect is the default, so Return in
    // the edit connects.
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);
    Button1->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addWidget(Label2);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(432, 141);

    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TNetworkdbForm::Button1Click);
}

void TNetworkdbForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set once, so later shows keep wherever the dialog was left.
    if (m_centred)
        return;
    m_centred = true;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TNetworkdbForm::Button1Click()
{
    // connectTo shows its own message for a refused open. This catch handles errors thrown by the
    // steps after that open and leaves the dialog open.
    try {
        if (connectTo(Edit1->text()))
            accept();
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

bool TNetworkdbForm::connectTo(const QString &database)
{
    TDMod &dmod = m_app.DMod;
    // Closed first, so a failed open leaves no connection rather than the old one.
    dmod.closeConnection();
    try {
        m_app.openDatabase(database);
    } catch (const CryoError &e) {
        // An empty driver message becomes a worded "could not connect" naming the path.
        m_ui.showError(e.message().isEmpty() ? m_app.L(QStringLiteral("could_not_connect_to")).arg(database)
                                             : e.message());
        return false;
    }
    // Written only after the open succeeded, so the setting never names a refused database.
    DatabaseFiles(dmod, m_app.settings).storeDatabasePath(database);
    m_ui.showMessage(m_app.L(QStringLiteral("connected_to")).arg(database));
    m_app.openDatabase(database);
    try {
        dmod.reloadAll();
    } catch (const CryoError &e) {
        // Connected all the same; the grids show what could be read.
        m_ui.showError(e.message());
    }
    return true;
}
