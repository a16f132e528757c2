/*
 * Holds fourteen themes as fixed colour tables and turns one of them into an application-wide
 * look. palette() fills a QPalette from a theme's colours, and styleSheet() fills a shared
 * template with the same colours. apply() installs both on a Fusion-based AppStyle, or falls back
 * to the platform style and its standard palette, and records the name in one static that
 * current() returns. At start-up SetThemeType reads the chosen name from the theme file; ThemeMenu
 * writes a new choice there and applies what it reads back.
 */
#include "base/widgets/Themes.h"

#include "base/widgets/AppStyle.h"
#include "base/AppSettings.h"
#include "base/CryoError.h"
#include "base/ProgramFolder.h"
#include "base/UserInterface.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Themes {

namespace {

QColor c(const char *hex)
{
    // Parses a "#rrggbb" string, the form in which every table colour is written.
    return QColor(QLatin1String(hex));
}

QVector<Theme> buildThemes()
{
    // name, window, window text, base, alternate base, text, button, button text,
    // highlight, highlighted text, link, border
    return {
        {"Amakrits", c("#2e2a26"), c("#f0e6dc"), c("#26221f"), c("#322d29"), c("#f0e6dc"), c("#3c3631"),
         c("#f0e6dc"), c("#d9822b"), c("#1a1410"), c("#ffb366"), c("#5a524b")},
        {"Amethyst Kamri", c("#ece8f2"), c("#1e1a26"), c("#ffffff"), c("#f4f0f9"), c("#1e1a26"), c("#ddd5ea"),
         c("#1e1a26"), c("#6a3d9a"), c("#ffffff"), c("#5a2d8a"), c("#b3a6c7")},
        {"Aqua Graphite", c("#2b2f33"), c("#e6edf2"), c("#22262a"), c("#2c3136"), c("#e6edf2"), c("#3a4046"),
         c("#e6edf2"), c("#1fa3b8"), c("#0c1a1e"), c("#5fd4e6"), c("#50585f")},
        {"Aqua Light Slate", c("#e9eef2"), c("#1b2630"), c("#ffffff"), c("#f2f6f9"), c("#1b2630"), c("#d6e0e8"),
         c("#1b2630"), c("#0f7c8c"), c("#ffffff"), c("#0b6775"), c("#a9b8c4")},
        {"Carbon", c("#262626"), c("#e8e8e8"), c("#1d1d1d"), c("#2a2a2a"), c("#e8e8e8"), c("#363636"),
         c("#e8e8e8"), c("#3a74b0"), c("#ffffff"), c("#7fb2e6"), c("#4a4a4a")},
        {"Cobalt XEMedia", c("#1f2a3d"), c("#e4ecf7"), c("#18212f"), c("#223046"), c("#e4ecf7"), c("#2c3b55"),
         c("#e4ecf7"), c("#336fc0"), c("#ffffff"), c("#8cbcff"), c("#3f5272")},
        {"Emerald Light Slate", c("#e8efec"), c("#1a2a24"), c("#ffffff"), c("#f1f7f4"), c("#1a2a24"),
         c("#d3e2db"), c("#1a2a24"), c("#1e7a4f"), c("#ffffff"), c("#17643f"), c("#a6bfb3")},
        {"Golden Graphite", c("#2d2b28"), c("#efe9dc"), c("#24221f"), c("#302d29"), c("#efe9dc"), c("#3d3a35"),
         c("#efe9dc"), c("#c9a227"), c("#1a1608"), c("#e8c85a"), c("#5a564f")},
        {"Iceberg Classico", c("#e6eef5"), c("#14212e"), c("#ffffff"), c("#eef4fa"), c("#14212e"), c("#d0dfec"),
         c("#14212e"), c("#2f6fa8"), c("#ffffff"), c("#215a8c"), c("#a3b9cc")},
        {"Lavender Classico", c("#efecf5"), c("#221e2e"), c("#ffffff"), c("#f6f4fa"), c("#221e2e"), c("#dcd6ea"),
         c("#221e2e"), c("#7a5fb0"), c("#ffffff"), c("#5d4396"), c("#b8aed0")},
        {"Ruby Graphite", c("#2c2a2b"), c("#eee8ea"), c("#232122"), c("#2f2c2d"), c("#eee8ea"), c("#3c3839"),
         c("#eee8ea"), c("#cc3350"), c("#ffffff"), c("#ff8fa3"), c("#5a5557")},
        {"Sapphire Kamri", c("#1d2433"), c("#e2e8f4"), c("#161c28"), c("#20283a"), c("#e2e8f4"), c("#283349"),
         c("#e2e8f4"), c("#3465cc"), c("#ffffff"), c("#8aa9ff"), c("#3a4763")},
        {"Slate Classico", c("#e4e7eb"), c("#1c2127"), c("#ffffff"), c("#f0f2f5"), c("#1c2127"), c("#cfd5dc"),
         c("#1c2127"), c("#4a5a6e"), c("#ffffff"), c("#2f4f75"), c("#a4adb8")},
        {"Smokey Quartz Kamri", c("#34302e"), c("#ece6e2"), c("#2a2624"), c("#353130"), c("#ece6e2"),
         c("#45403d"), c("#ece6e2"), c("#a08a78"), c("#141110"), c("#d9c2ae"), c("#615a55")},
    };
}

// One sheet for all fourteen; the palette does most of the work, the sheet
// adds the frames and the menu and title colours Fusion takes from elsewhere.
const char *const sheetTemplate = R"(
QMenuBar { background: @button; color: @buttonText; }
QMenuBar::item:selected { background: @highlight; color: @highlightedText; }
QMenu { background: @window; color: @windowText; border: 1px solid @border; }
QMenu::item:selected { background: @highlight; color: @highlightedText; }
QMenu::item:disabled { color: @disabled; }
QMenu::separator { height: 1px; background: @border; margin: 3px 6px; }
QHeaderView::section { background: @button; color: @buttonText; border: none;
    border-right: 1px solid @border; border-bottom: 1px solid @border; padding: 2px 4px; }
QTableView { gridline-color: @border; }
QPushButton { background: @button; color: @buttonText; border: 1px solid @border; border-radius: 3px;
    padding: 2px 3px; }
QPushButton:hover, QPushButton:focus { border-color: @highlight; }
QPushButton:pressed, QPushButton:checked { background: @highlight; color: @highlightedText; }
QPushButton:disabled { color: @disabled; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid @highlight; }
QToolTip { background: @base; color: @text; border: 1px solid @highlight; }
)";

QColor disabledText(const Theme &t)
{
    // Halfway between text and background: readable, clearly inactive.
    const QColor a = t.windowText, b = t.window;
    // Integer average per channel. For example, Carbon's #e8e8e8 text on #262626 gives #878787.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QColor mix(const QColor &a, const QColor &b, double share)
{
    // share is a's weight: 1 gives a, 0 gives b, and 0.5 gives the midpoint.
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
}

double luminance(const QColor &color)
{
    // Linearises each sRGB channel and weights it as in the WCAG relative luminance formula, so
    // black is 0 and white is 1.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

QString &currentName()
{
    // Until the first apply, the look counts as the platform's.
    static QString name = QLatin1String(PlatformLook);
    return name;
}

void applyPlatformLook()
{
    // The sheet is cleared first, so no theme rules stay on top of the platform style.
    qApp->setStyleSheet(QString());
    // QApplication takes ownership of the new style.
    QApplication::setStyle(new AppStyle);
    // Resets the application to that style's own colours, undoing any theme palette.
    QApplication::setPalette(QApplication::style()->standardPalette());
    currentName() = QLatin1String(PlatformLook);
}

} // namespace

const QVector<Theme> &all()
{
    // Built once on first use; the pointers that find() returns stay valid for the whole run.
    static const QVector<Theme> themes = buildThemes();
    return themes;
}

const Theme *find(const QString &name)
{
    for (const Theme &t : all()) {
        // The comparison is exact, so "carbon" finds nothing.
        if (name == QLatin1String(t.name))
            return &t;
    }
    return nullptr;
}

QPalette palette(const Theme &t)
{
    QPalette p;
    // Active and Inactive get the same colours, so a window looks the same with or without focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, t.window);
        p.setColor(group, QPalette::WindowText, t.windowText);
        p.setColor(group, QPalette::Base, t.base);
        p.setColor(group, QPalette::AlternateBase, t.alternateBase);
        p.setColor(group, QPalette::Text, t.text);
        p.setColor(group, QPalette::Button, t.button);
        p.setColor(group, QPalette::ButtonText, t.buttonText);
        p.setColor(group, QPalette::Highlight, t.highlight);
        p.setColor(group, QPalette::HighlightedText, t.highlightedText);
        p.setColor(group, QPalette::Link, t.link);
        p.setColor(group, QPalette::LinkVisited, t.link);
        p.setColor(group, QPalette::ToolTipBase, t.base);
        p.setColor(group, QPalette::ToolTipText, t.text);
        p.setColor(group, QPalette::BrightText, t.highlight);
        // placeholderColor reads the Text and Base set above and takes this dimmed colour as its
        // first candidate. It keeps the candidate only if it reaches 5:1 against Base, and the
        // next line stores the result.
        p.setColor(group, QPalette::PlaceholderText, disabledText(t));
        p.setColor(group, QPalette::PlaceholderText, placeholderColor(p));
        // Bevel shades come from the button colour (lighter(130) is 30% brighter, and darker(150)
        // and darker(250) darken by those factors); Mid uses the theme border.
        p.setColor(group, QPalette::Light, t.button.lighter(130));
        p.setColor(group, QPalette::Midlight, t.button.lighter(115));
        p.setColor(group, QPalette::Mid, t.border);
        p.setColor(group, QPalette::Dark, t.button.darker(150));
        p.setColor(group, QPalette::Shadow, t.button.darker(250));
    }
    // Disabled: the same surfaces, dimmed texts.
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                      QPalette::Highlight, QPalette::Link, QPalette::Mid, QPalette::Light, QPalette::Midlight,
                      QPalette::Dark, QPalette::Shadow, QPalette::ToolTipBase})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    // In the Disabled group the placeholder and tooltip texts take the same half-tone, without the
    // contrast check used for the other groups.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText,
                      QPalette::PlaceholderText, QPalette::ToolTipText})
        p.setColor(QPalette::Disabled, role, disabledText(t));
    return p;
}

QString styleSheet(const Theme &t)
{
    QString sheet = QString::fromLatin1(sheetTemplate);
    std::vector<std::pair<QString, QColor>> values = {
        {"@window", t.window}, {"@windowText", t.windowText}, {"@base", t.base}, {"@text", t.text},
        {"@button", t.button}, {"@buttonText", t.buttonText}, {"@highlight", t.highlight},
        {"@highlightedText", t.highlightedText}, {"@border", t.border}, {"@disabled", disabledText(t)},
    };
    // Longer names first, so "@button" does not eat the start of "@buttonText".
    std::sort(values.begin(), values.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    // color.name() writes "#rrggbb", and replace changes every occurrence. The length order also
    // puts @windowText before @window and @highlightedText before @highlight.
    for (const auto &[placeholder, color] : values)
        sheet.replace(placeholder, color.name());
    return sheet;
}

QColor placeholderColor(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    const QColor own = palette.color(QPalette::PlaceholderText);
    // 5:1 rather than 4.5:1, as the edges of thin letters are drawn lighter.
    const double least = 5.0;
    // The palette's own colour is kept only when it is fully opaque and at least 5:1 against Base.
    if (own.alpha() == 255 && contrast(own, base) >= least)
        return own;
    // From halfway towards the text until it reads well.
    for (double share = 0.5; share < 1.0; share += 0.05) {
        // The text's share rises from 0.5 in steps of 0.05. For Carbon, #878787 reaches about
        // 4.7:1 on #1d1d1d, share 0.5 about 4.4 and share 0.55 about 5.1, so roughly #8d8d8d is
        // returned.
        const QColor c = mix(text, base, share);
        if (contrast(c, base) >= least)
            return c;
    }
    // When no mix reaches 5:1, the plain text colour is used.
    return text;
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance goes over the darker, each plus 0.05: white on black gives 1.05 / 0.05
    // = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool apply(const QString &name)
{
    const Theme *theme = find(name);
    if (!theme) {
        applyPlatformLook();
        // An unknown name still changes the look to the platform's; only the exact "Windows"
        // returns true.
        return name == QLatin1String(PlatformLook);
    }
    // Setting the style resets the application palette, so the theme palette must be set after it,
    // followed by the sheet.
    QApplication::setStyle(new AppStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setPalette(palette(*theme));
    qApp->setStyleSheet(styleSheet(*theme));
    // The stored name is the table's text, which equals the name passed in.
    currentName() = QLatin1String(theme->name);
    return true;
}

QString current()
{
    return currentName();
}

void SetThemeType(const QString &programFolder)
{
    const IniFile file(ProgramFolder::normalized(programFolder) + QLatin1String(SettingKeys::ThemeFile));
    // The result of apply is not used here, so a stored name that is none of the fourteen gives
    // the platform look.
    apply(file.readString(QLatin1String(SettingKeys::ThemeStyle.section),
                          QLatin1String(SettingKeys::ThemeStyle.key),
                          QLatin1String(SettingKeys::ThemeStyleDefault)));
}

} // namespace Themes

ThemeMenu::ThemeMenu(const QString &programFolder, QAction *carbon, QAction *lightAqua, UserInterface &ui,
                     QObject *parent)
    : QObject(parent)
    , m_themeFile(ProgramFolder::normalized(programFolder) + QLatin1String(SettingKeys::ThemeFile))
    , m_ui(ui)
{
    // Each of the two actions writes and applies one fixed theme name.
    connect(carbon, &QAction::triggered, this, &ThemeMenu::Carbon1Click);
    connect(lightAqua, &QAction::triggered, this, &ThemeMenu::LightAqua1Click);
}

void ThemeMenu::SetThemeType(const QString &name)
{
    const QString section = QLatin1String(SettingKeys::ThemeStyle.section);
    const QString key = QLatin1String(SettingKeys::ThemeStyle.key);
    try {
        m_themeFile.writeString(section, key, name);
    } catch (const CryoError &e) {
        // Not kept for the next start, but shown now all the same.
        m_ui.showError(e.message());
        Themes::apply(name);
        return;
    }
    // Reading the value back means the applied theme is whatever the file now holds;
    // ThemeChosenDefault is the value readString returns when the key is absent.
    Themes::apply(m_themeFile.readString(section, key, QLatin1String(SettingKeys::ThemeChosenDefault)));
}
