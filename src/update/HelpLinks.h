#pragma once

#include "base/AppSettings.h"

#include <QString>
#include <QUrl>

#include <array>

// Opens a web address in the desktop's browser; tests record instead.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl &url) = 0;
};

// The product web site's pages that "Help" and the tutorial menu open.
namespace HelpLinks {

struct Tutorial
{
    const char *item;   // the menu item's object name
    const char *path;   // under the web site's base address
};
inline constexpr std::array<Tutorial, 11> Tutorials{{
    {"Firsttimeusers1", "/public/tutorials/getting%20started/getting%20started.html"},
    {"Addingspecies1", "/public/tutorials/add%20species/add%20species.html"},
    {"Addingstorage1", "/public/tutorials/add%20storage/add%20storage.html"},
    {"Addingstrains1", "/public/tutorials/add%20strain/add%20strain.html"},
    {"Addingplasmids1", "/public/tutorials/add%20plasmid/add%20plasmid.html"},
    {"Addingoligos1", "/public/tutorials/add%20oligo/add%20oligo.html"},
    {"Useraccounts1", "/public/tutorials/useraccount/useraccount.html"},
    {"Usingthecustomlist1", "/public/tutorials/custom%20list/custom%20list.html"},
    {"Sortingdata1", "/public/tutorials/move%20and%20sort%20column/move%20and%20sort%20column.html"},
    {"Showorhidecolumns1", "/public/tutorials/Show_hide%20columns/Show_hide%20columns.html"},
    {"Importstrains1", "/public/tutorials/Import%20strains_all/Import%20strains_all.html"},
}};

// The web site's base address (the setting, or its default).
QUrl homepage(AppSettings &settings);
// The page of a tutorial item; an invalid address for an unknown item.
QUrl tutorialPage(AppSettings &settings, const QString &item);

} // namespace HelpLinks

// The name the About window gives the running system.
namespace OsName {

// What a Windows system reports about its version.
struct WindowsVersion
{
    enum class Platform { Win32s, Win9x, NT, Other };
    Platform platform = Platform::Other;
    int major = 0;
    int minor = 0;
    int build = 0;
    QString servicePack;      // the service-pack text
    bool workstation = true;  // false on a server product
};

// The product name for a reported Windows version, "Unknown" where the table
// has none.
QString windowsName(const WindowsVersion &version);

// The running system: the table's name on Windows, elsewhere the system's own
// name and version (e.g. the distribution's).
QString current();

} // namespace OsName
