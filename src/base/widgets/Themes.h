#pragma once

#include "base/IniFile.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QVector>

class QAction;
class UserInterface;

// The program's fourteen named styles: each a palette and a few colours on
// the Fusion style, filled into one style sheet. "Windows" is the platform's
// own look, without either.
namespace Themes {

inline constexpr const char *PlatformLook = "Windows";

struct Theme
{
    const char *name;
    QColor window, windowText;       // dialogs, pages, menus
    QColor base, alternateBase, text;  // grids, lists, text boxes
    QColor button, buttonText;       // buttons, grid titles, menu bar
    QColor highlight, highlightedText;
    QColor link;
    QColor border;
};

const QVector<Theme> &all();
// nullptr for a name that is none of the fourteen (letter case counts).
const Theme *find(const QString &name);

QPalette palette(const Theme &theme);
QString styleSheet(const Theme &theme);

// A colour for prompt texts in a text box of that palette: dimmer than the
// text, still well over 4.5:1 against the box.
QColor placeholderColor(const QPalette &palette);

// WCAG contrast ratio of two colours, 1 to 21.
double contrast(const QColor &a, const QColor &b);

// Draws the whole application in the named style at once. A name that is not
// one of the fourteen gives the platform look and false.
bool apply(const QString &name);
// The name of the style last applied ("Windows" for the platform look).
QString current();

// The start-up step: the style of the theme file in the program folder, the
// platform look when it names none. The file is only read.
void SetThemeType(const QString &programFolder);

} // namespace Themes

// The main window's side of the themes: the theme file and "Tools" / "Theme".
class ThemeMenu : public QObject
{
    Q_OBJECT

public:
    ThemeMenu(const QString &programFolder, QAction *carbon, QAction *lightAqua, UserInterface &ui,
              QObject *parent = nullptr);

    // Stores the style for the next start and applies it at once.
    void SetThemeType(const QString &name);
    void Carbon1Click() { SetThemeType(QStringLiteral("Carbon")); }
    // "Windows" in the menu is the light style.
    void LightAqua1Click() { SetThemeType(QStringLiteral("Aqua Light Slate")); }

private:
    IniFile m_themeFile;
    UserInterface &m_ui;
};
