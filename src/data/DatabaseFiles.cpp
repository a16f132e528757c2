#include "data/DatabaseFiles.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "data/ModuleCatalog.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);   // never writes into target directly
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (in.error() != QFileDevice::NoError)
        out.cancelWriting();
    if (!out.commit())
        return false;
    // The copy holds the same data; keep it as private as the original.
    QFile::setPermissions(target, in.permissions());
    return true;
}

} // namespace

QString DatabaseFiles::defaultDatabase() const
{
    return m_app.GetAppData() + QLatin1String(SettingKeys::DatabaseFileName);
}

void DatabaseFiles::Makeacopy1Click()
{
    if (!m_ui.askYesNo(m_app.L(QStringLiteral("Do_you_want_to_make_a_copy_of_the_database"))))
        return;
    UserInterface::FileRequest request;
    request.title = QStringLiteral("Specify where you want the copy saved..");
    request.filter = QString::fromLatin1(Filter);
    request.defaultSuffix = QString::fromLatin1(Suffix);
    const std::optional<QString> target = m_ui.saveFileName(request);
    if (!target) {
        m_ui.showMessage(m_app.L(QStringLiteral("Action_was_cancelled")));
        return;
    }
    if (target->isEmpty()) {
        m_ui.showMessage(m_app.L(QStringLiteral("invalid_filename")));
        return;
    }
    copyDefaultDatabase(*target);
}

bool DatabaseFiles::copyDefaultDatabase(const QString &target)
{
    TDMod &dmod = m_app.DMod;
    const FbConnection::Params params = dmod.SQLConnection.params();
    // The embedded engine writes pages back when the last attachment goes, so
    // a closed file is a consistent database.
    const bool holdsSource = dmod.SQLConnection.isOpen() && m_app.isDefaultDatabase(params.database);
    if (holdsSource)
        dmod.closeConnection();
    const bool copied = copyFile(defaultDatabase(), target);
    if (holdsSource)
        dmod.openConnection(params);
    return copied;
}

void DatabaseFiles::Load1Click()
{
    UserInterface::FileRequest request;
    request.title = QStringLiteral("Change database");
    request.filter = QString::fromLatin1(Filter);
    request.defaultSuffix = QString::fromLatin1(Suffix);
    const std::optional<QString> path = m_ui.openFileName(request);
    if (!path)
        return;
    m_app.settings.WriteStrToIni(SettingKeys::DatabasePath, *path);
    m_ui.showMessage(QStringLiteral("Please restart Cryoledger to load new database."));
}

bool DatabaseFiles::mayLoadNetworkDatabase()
{
    if (m_app.CanWrite())
        return true;
    m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
    return false;
}

bool DatabaseFiles::connectTo(const QString &database)
{
    TDMod &dmod = m_app.DMod;
    dmod.closeConnection();
    const FbConnection::Params params = m_app.connectionParams(database);
    try {
        dmod.openConnection(params);
    } catch (const CryoError &e) {
        m_ui.showError(e.message().isEmpty() ? QStringLiteral("Could not conenct to: ") + database : e.message());
        return false;
    }
    m_app.settings.WriteStrToIni(SettingKeys::DatabasePath, database);
    m_ui.showMessage(QStringLiteral("Connected to: ") + database);
    dmod.openConnection(params);
    try {
        reloadDatasets();
    } catch (const CryoError &e) {
        // Connected all the same; the grids show what could be read.
        m_ui.showError(e.message());
    }
    return true;
}

void DatabaseFiles::reloadDatasets()
{
    // Reference lists first, so the lookups of the module lists find their texts.
    static const Chain order[] = {Chain::User,          Chain::Species,       Chain::Storage,
                                  Chain::Antibiotic,    Chain::Strain,        Chain::Oligo,
                                  Chain::Antibody,      Chain::Plasmid,       Chain::Inventory,
                                  Chain::CustomStrain,  Chain::CustomOligo,   Chain::CustomPlasmid,
                                  Chain::CustomAntibody, Chain::CustomInventory};
    for (Chain c : order)
        m_app.DMod.reload(c);
}
