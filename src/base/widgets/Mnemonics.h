#pragma once

#include <QString>
#include <QStringList>

class QMenu;
class QMenuBar;
class QWidget;

// Alt+letter access keys for menus, chosen from the captions themselves, so
// they come with every language and every renamed module: within one menu no
// letter serves twice, and the first letter of a word is preferred.
namespace Mnemonics {

// The captions with one "&" each where a letter could be found; a caption
// that has one already keeps it unless another caption took that letter first.
QStringList choose(const QStringList &captions);

// The caption without its access key marker ("&&" stays a literal "&").
QString plain(const QString &caption);

void assign(QMenuBar *bar);
void assign(QMenu *menu);

// Marks the menu, and the submenus it holds then, each time it opens.
void keepMarked(QMenu *menu);

// Keeps the window's menu bar and every menu of the window marked: the bar
// whenever its titles change, a menu each time it opens.
void keep(QWidget *window);

} // namespace Mnemonics
