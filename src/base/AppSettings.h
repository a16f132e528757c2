#pragma once

#include "base/CryoError.h"
#include "base/IniFile.h"

#include <QString>

#include <array>
#include <memory>

// Every section and key of the settings files with its default, so callers
// name a setting instead of spelling its strings.
namespace SettingKeys {

struct Key
{
    const char *section;
    const char *key;
};

// The language selection file and its one key.
inline constexpr const char *LanguageSelectionFile = "Language.ini";
inline constexpr Key LanguageType{"Language", "Type"};
inline constexpr const char *LanguageTypeDefault = "1";
// Language numbers 1..5 in order; the code is part of each language's file names.
inline constexpr std::array<const char *, 5> LanguageCodes{"en", "se", "es", "fr", "de"};
// The settings file and the language text file of a language, by its code.
inline constexpr const char *SettingsFilePattern = "Cryoledger_%1.ini";
inline constexpr const char *LanguageTextFilePattern = "Babel_%1.ini";
inline constexpr const char *LanguageTextSection = "LanguageText";

// The theme file: the style to start in. Absent, the platform's own look
// ("Windows"); a style chosen from the menu is read back with "Carbon" as default.
inline constexpr const char *ThemeFile = "Theme.ini";
inline constexpr Key ThemeStyle{"Theme", "Style"};
inline constexpr const char *ThemeStyleDefault = "Windows";
inline constexpr const char *ThemeChosenDefault = "Carbon";

// The activity log, an ini file despite its name.
inline constexpr const char *LogFile = "cluster.dll";
inline constexpr const char *LogSection = "Log";

// The settings file of the selected language.
inline constexpr Key DatabasePath{"Database", "Path"};
inline constexpr const char *DatabaseFileName = "db.fdb";
inline constexpr Key DatabaseUser{"Database", "User"};
inline constexpr const char *DatabaseUserDefault = "SYSDBA";

inline constexpr Key UserName{"User", "Name"};

inline constexpr Key AppWidth{"App_size", "Width"};
inline constexpr int AppWidthDefault = 1200;
inline constexpr Key AppHeight{"App_size", "Height"};
inline constexpr int AppHeightDefault = 700;

inline constexpr Key SpeciesId{"Species", "id"};
inline constexpr int SpeciesIdDefault = 0;

inline constexpr Key GridHelp{"HelpLabel", "GridHelp"};
inline constexpr bool GridHelpDefault = true;

inline constexpr Key UpdatesAtStartup{"Updates", "startup"};
inline constexpr bool UpdatesAtStartupDefault = true;

inline constexpr Key WelcomeTutorial{"Welcome", "tutorial"};
inline constexpr bool WelcomeTutorialDefault = true;

inline constexpr Key Win7ThemeDisabled{"OS", "Win7_theme_disabled"};
inline constexpr bool Win7ThemeDisabledDefault = true;

inline constexpr Key LanguageSelected{"Language", "Selected"};
inline constexpr const char *LanguageSelectedDefault = "1";

// Base address of the web and update server. Certificates are checked on
// https; a stored http:// address still works.
inline constexpr Key WebServer{"Web", "Server"};
inline constexpr const char *WebServerDefault = "https://www.cryoledger.org";
// Base address of the product web site: the home page and the tutorial pages.
inline constexpr Key WebSite{"Web", "Site"};
inline constexpr const char *WebSiteDefault = "https://www.cryoledger.org";

// Sections about this installation itself (its database, its web server, who
// signed in last, its window and its habits), as opposed to the titles,
// column layout and module names that "Reset field titles" brings back.
inline constexpr std::array<const char *, 10> InstallationSections{
    "Database", "Web", "User", "App_size", "Species", "HelpLabel", "Updates", "Welcome", "OS", "Language"};

// Module names: keys "1" to "5" the modules in module order, "6" the custom
// list. Each reader gives its own default.
inline constexpr const char *ModuleCaption = "ModuleCaption";
inline constexpr Key CustomListCaption{ModuleCaption, "6"};
inline constexpr const char *CustomListCaptionDefault = "Custom list";

// Column widths: one section per grid, key = column position.
inline constexpr const char *StrainGridWidths = "Straingrid";
inline constexpr const char *PlasmidGridWidths = "PlasmidGrid";
inline constexpr const char *OligoGridWidths = "OligoGrid";
inline constexpr const char *AntibodyGridWidths = "AntibodyGrid";
inline constexpr const char *InventoryGridWidths = "InventoryGrid";
inline constexpr const char *AntibioticGridWidths = "AntibioticGrid";
inline constexpr const char *LocationGridWidths = "LocationGrid";
inline constexpr const char *SpeciesGridWidths = "SpeciesGrid";
inline constexpr const char *CustomStrainGridWidths = "CustomStrainGrid";
inline constexpr const char *CustomPlasmidGridWidths = "CustomPlasmidGrid";
inline constexpr const char *CustomOligoGridWidths = "CustomOligoGrid";
inline constexpr const char *CustomAntibodyGridWidths = "CustomAntibodyGrid";
inline constexpr const char *CustomInventoryGridWidths = "CustomInventoryGrid";
inline constexpr std::array<const char *, 13> GridWidthSections{
    StrainGridWidths, PlasmidGridWidths, OligoGridWidths, AntibodyGridWidths,
    InventoryGridWidths, AntibioticGridWidths, LocationGridWidths, SpeciesGridWidths,
    CustomStrainGridWidths, CustomPlasmidGridWidths, CustomOligoGridWidths,
    CustomAntibodyGridWidths, CustomInventoryGridWidths};
inline constexpr int GridWidthDefault = 80;

// A record module's sections, keyed "0", "1", ... by field or column position.
struct ModuleSections
{
    Key caption;                    // its name
    const char *fieldTitles;        // field titles of dialogs, import and reports
    const char *columnOrder;        // field name at each grid column position
    const char *columnTitles;       // title at each grid column position
    const char *columnVisibility;   // whether each grid column is shown
    const char *gridWidths;
    const char *customGridWidths;
};
inline constexpr bool ColumnVisibleDefault = true;
// In module order: strains, oligos, plasmids, antibodies, inventories.
inline constexpr std::array<ModuleSections, 5> Modules{{
    {{ModuleCaption, "1"}, "StrainText", "StrainGridOrder_user", "StrainGridOrder_user_title", "Strain_col",
     StrainGridWidths, CustomStrainGridWidths},
    {{ModuleCaption, "2"}, "OligoText", "OligoGridOrder_user", "OligoGridOrder_user_title", "Oligo_col",
     OligoGridWidths, CustomOligoGridWidths},
    {{ModuleCaption, "3"}, "PlasmidText", "PlasmidGridOrder_user", "PlasmidGridOrder_user_title", "Plasmid_col",
     PlasmidGridWidths, CustomPlasmidGridWidths},
    {{ModuleCaption, "4"}, "AntibodyText", "AntibodyGridOrder_user", "AntibodyGridOrder_user_title", "Antibody_col",
     AntibodyGridWidths, CustomAntibodyGridWidths},
    {{ModuleCaption, "5"}, "InventoryText", "InventoryGridOrder_user", "InventoryGridOrder_user_title",
     "Inventory_col", InventoryGridWidths, CustomInventoryGridWidths},
}};

} // namespace SettingKeys

// A setting whose value is longer than any sane value of it.
class SettingTooLongError : public CryoError
{
public:
    SettingTooLongError(const SettingKeys::Key &key, const QString &file, qsizetype length, qsizetype limit)
        : CryoError(QStringLiteral("The setting \"%1\" in section [%2] of %3 is %4 characters long, more than it "
                                   "can be (at most %5). Please correct or remove it.")
                        .arg(QLatin1String(key.key), QLatin1String(key.section), file)
                        .arg(length)
                        .arg(limit))
        , key(key), file(file), length(length), limit(limit)
    {
    }
    SettingKeys::Key key;
    QString file;
    qsizetype length;
    qsizetype limit;
};

// The settings of one program folder: "Language.ini" picks which language's
// settings file all helpers use, and the read helpers follow it on every call.
class AppSettings
{
public:
    explicit AppSettings(const QString &programFolder);

    QString GetAppData() const;

    // Selects the settings file from "Language.ini"; an unknown language
    // number keeps whatever was selected before.
    void CreateInifile();
    int selectedLanguage() const;
    QString selectedFilePath() const;
    // A settings file that holds binary data is left as it is: its reads and
    // writes go to the shipped settings, held in memory, for this start.
    IniFile *selectedFile();
    // The path of the selected settings file when it could not be read.
    QString unreadableFile() const;

    // With no file selected, reads give their defaults and writes do nothing.
    QString ReadStrFromIni(const QString &section, const QString &key);
    QString ReadCustomTitleFromIni(const QString &section, const QString &key, const QString &def);
    int ReadIntIni(const QString &section, const QString &key, int def);
    bool ReadBoolFromIni(const QString &section, const QString &key, bool def = true);
    void WriteStrToIni(const QString &section, const QString &key, const QString &value);
    void WriteIntToIni(const QString &section, const QString &key, int value);
    void WriteBoolToIni(const QString &section, const QString &key, bool value);
    void EraseSection(const QString &section);

    // The same helpers for a registered key.
    QString ReadStrFromIni(const SettingKeys::Key &k) { return ReadStrFromIni(k.section, k.key); }
    QString ReadCustomTitleFromIni(const SettingKeys::Key &k, const QString &def)
    {
        return ReadCustomTitleFromIni(k.section, k.key, def);
    }
    int ReadIntIni(const SettingKeys::Key &k, int def) { return ReadIntIni(k.section, k.key, def); }
    bool ReadBoolFromIni(const SettingKeys::Key &k, bool def) { return ReadBoolFromIni(k.section, k.key, def); }
    void WriteStrToIni(const SettingKeys::Key &k, const QString &value) { WriteStrToIni(k.section, k.key, value); }
    void WriteIntToIni(const SettingKeys::Key &k, int value) { WriteIntToIni(k.section, k.key, value); }
    void WriteBoolToIni(const SettingKeys::Key &k, bool value) { WriteBoolToIni(k.section, k.key, value); }

    // A stored value longer than a path or a user name can be throws
    // SettingTooLongError.
    QString GetDBPath();
    QString databaseUser();
    static constexpr qsizetype MaxPathLength = 4096;
    static constexpr qsizetype MaxUserLength = 1024;

    static bool FileExist(const QString &path);

private:
    QString m_folder;
    IniFile m_languageFile;
    // One file object per language, kept so each keeps its parsed copy.
    std::array<std::unique_ptr<IniFile>, 5> m_files;
    // The shipped settings standing in for an unreadable file.
    std::array<std::unique_ptr<IniFile>, 5> m_standIns;
    int m_selected = 0;
};
