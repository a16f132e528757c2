/*
 * Builds the web site addresses that Help and the tutorial menu open, and the system name for the
 * About window. Both address functions go through base(), which reads the web site setting, falls
 * back to the default and drops trailing slashes, so a tutorial path, starting with "/", joins it
 * with exactly one slash. windowsName maps a reported Windows version to a product name by
 * platform, major and minor number.
 */
#include "update/HelpLinks.h"

#include <QSysInfo>

namespace HelpLinks {

namespace {

// A setting of " base// " comes back as "base": trimmed, then each trailing slash chopped; an
// empty or all-blank setting gives the default, stripped the same way.
QString base(AppSettings &settings)
{
    const QString fallback = QLatin1String(SettingKeys::WebSiteDefault);
    QString b = settings.ReadCustomTitleFromIni(SettingKeys::WebSite, fallback).trimmed();
    if (b.isEmpty())
        b = fallback;
    while (b.endsWith(u'/'))
        b.chop(1);
    return b;
}

} // namespace

QUrl homepage(AppSettings &settings)
{
    return QUrl(base(settings));
}

QUrl tutorialPage(AppSettings &settings, const QString &item)
{
    // Linear, case-sensitive search of the table; the first entry whose item equals the object
    // name wins.
    for (const Tutorial &t : Tutorials) {
        if (item == QLatin1String(t.item))
            // The paths are escaped already; keep them as they are.
            return QUrl(base(settings) + QLatin1String(t.path), QUrl::StrictMode);
    }
    return QUrl();
}

} // namespace HelpLinks

namespace OsName {

QString windowsName(const WindowsVersion &v)
{
    using P = WindowsVersion::Platform;
    switch (v.platform) {
    case P::Win32s:
        return QStringLiteral("Windows 3.1");
    case P::Win9x: {
        // The service-pack text's second character, trimmed, marks the second editions.
        const QString mark = v.servicePack.mid(1, 1).trimmed();
        if (v.minor == 0)
            return mark == QLatin1String("B") ? QStringLiteral("Windows 95 OSR 2") : QStringLiteral("Windows 95");
        if (v.minor == 10)
            return mark == QLatin1String("A") ? QStringLiteral("Windows 98 SE") : QStringLiteral("Windows 98");
        if (v.minor == 90)
            return v.major == 4 && v.build == 3000 ? QStringLiteral("Windows Me") : QStringLiteral("Unknown");
        return QStringLiteral("Windows 9x");
    }
    case P::NT:
        // Any NT 3.x minor number gives this one name.
        if (v.major == 3)
            return QStringLiteral("Windows NT 3.5");
        if (v.major == 4)
            return QStringLiteral("Windows NT 4");
        if (v.major == 5) {
            switch (v.minor) {
            case 0: return QStringLiteral("Windows 2000");
            case 1: return QStringLiteral("Windows XP");
            case 2: return QStringLiteral("Windows Server 2003");
            default: return QStringLiteral("Windows NT");
            }
        }
        if (v.major == 6) {
            // Any minor number other than 0 falls on the second name of each pair.
            if (v.workstation)
                return v.minor == 0 ? QStringLiteral("Windows Vista") : QStringLiteral("Windows 7");
            return v.minor == 0 ? QStringLiteral("Windows Server 2008") : QStringLiteral("Windows Server 2008 R2");
        }
        return QStringLiteral("Unknown");
    case P::Other:
        break;
    }
    return QStringLiteral("Unknown");
}

QString current()
{
    // Elsewhere than Windows the table has nothing to say; the system names
    // itself, a distribution with its own name and version.
    const QString pretty = QSysInfo::prettyProductName().trimmed();
    // Trimmed first, so a name of only blanks also becomes "Unknown".
    return pretty.isEmpty() ? QStringLiteral("Unknown") : pretty;
}

} // namespace OsName
