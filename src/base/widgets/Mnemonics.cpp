/*
 * Keeps menu captions marked with distinct keyboard mnemonic letters. choose works on plain
 * captions: it keeps existing marks whose letter is still free, then gives each remaining caption
 * the first free letter or digit that starts a word, then any free one, and rebuilds the captions
 * with literal ampersands doubled. applyTo feeds it the visible, captioned actions of one menu or
 * menu bar. keep assigns the bar once and then re-assigns it on action changes through BarWatcher,
 * while keepMarked re-assigns a menu and its submenus each time it is about to show.
 */
#include "base/widgets/Mnemonics.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace Mnemonics {

namespace {

// Index of the marked letter in the plain caption, or -1.
int markedIndex(const QString &caption)
{
    int plainIndex = 0;
    for (int i = 0; i < caption.size(); ++i) {
        // A lone '&' at the end is not a mark and counts as a plain character.
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size()) {
            if (caption.at(i + 1) == QLatin1Char('&')) {
                ++i;   // a literal ampersand
                ++plainIndex;
                continue;
            }
            return plainIndex;
        }
        ++plainIndex;
    }
    return -1;
}

QString marked(const QString &plainCaption, int index)
{
    QString out = plainCaption;
    // Existing ampersands are doubled first so they stay literal. Example: plain "A&B" with index
    // 2 gives "A&&B", shift 1, and the insert at 3 yields "A&&&B".
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    if (index < 0)
        return out;
    // Count the doubled ampersands before the letter.
    const int shift = plainCaption.left(index).count(QLatin1Char('&'));
    out.insert(index + shift, QLatin1Char('&'));
    return out;
}

QList<QAction *> captioned(const QList<QAction *> &actions)
{
    QList<QAction *> out;
    // Separators, hidden actions and empty captions get no mark and take no letter from the
    // others.
    for (QAction *a : actions)
        if (!a->isSeparator() && a->isVisible() && !a->text().isEmpty())
            out << a;
    return out;
}

void applyTo(const QList<QAction *> &actions)
{
    const QList<QAction *> items = captioned(actions);
    QStringList captions;
    for (QAction *a : items)
        captions << a->text();
    const QStringList chosen = choose(captions);
    // Only captions that differ are written, so a pass over captions that are already marked
    // changes nothing.
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i)->text() != chosen.at(i))
            items.at(i)->setText(chosen.at(i));
}

class BarWatcher : public QObject
{
public:
    explicit BarWatcher(QMenuBar *bar) : QObject(bar), m_bar(bar) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_busy stops the caption changes made by assign from re-entering this filter through the
        // events they cause on the bar.
        if (watched == m_bar && !m_busy
            && (event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded)) {
            m_busy = true;
            assign(m_bar);
            m_busy = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMenuBar *m_bar;
    bool m_busy = false;
};

} // namespace

QString plain(const QString &caption)
{
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;   // "&x" gives x, "&&" gives &
        out += caption.at(i);
    }
    return out;
}

QStringList choose(const QStringList &captions)
{
    QSet<QChar> used;
    QVector<int> picks(captions.size(), -1);
    QStringList plains;
    for (const QString &c : captions)
        plains << plain(c);
    auto free = [&](const QString &text, int i) {
        const QChar ch = text.at(i);
        // Letters are compared in lower case, so 'F' and 'f' cannot both be marks; punctuation and
        // blanks are never picked.
        return ch.isLetterOrNumber() && !used.contains(ch.toLower());
    };
    // Marks already there come first, as long as their letter is free.
    for (int n = 0; n < captions.size(); ++n) {
        const int i = markedIndex(captions.at(n));
        // Example: with "&Save" and "&Send", the first keeps S. The second is picked again below:
        // its word-first letter S is taken, so any-letter search gives 'e' and "S&end".
        if (i >= 0 && i < plains.at(n).size() && free(plains.at(n), i)) {
            picks[n] = i;
            used.insert(plains.at(n).at(i).toLower());
        }
    }
    for (int n = 0; n < captions.size(); ++n) {
        if (picks[n] >= 0)
            continue;
        const QString &text = plains.at(n);
        int pick = -1;
        for (int i = 0; i < text.size() && pick < 0; ++i)   // a word's first letter
            if ((i == 0 || !text.at(i - 1).isLetterOrNumber()) && free(text, i))
                pick = i;
        for (int i = 0; i < text.size() && pick < 0; ++i)   // any letter
            if (free(text, i))
                pick = i;
        if (pick >= 0) {
            picks[n] = pick;
            used.insert(text.at(pick).toLower());
        }
    }
    QStringList out;
    for (int n = 0; n < captions.size(); ++n)
        out << marked(plains.at(n), picks[n]);
    return out;
}

void assign(QMenuBar *bar)
{
    applyTo(bar->actions());
}

void assign(QMenu *menu)
{
    applyTo(menu->actions());
}

void keep(QWidget *window)
{
    if (auto *bar = window->findChild<QMenuBar *>()) {
        assign(bar);
        new BarWatcher(bar);
    }
    const QList<QMenu *> menus = window->findChildren<QMenu *>();
    for (QMenu *menu : menus)
        keepMarked(menu);
}

void keepMarked(QMenu *menu)
{
    static const char watched[] = "cryoledgerMnemonics";
    // The property marks a menu that is already hooked, so keep and the submenu walk never connect
    // aboutToShow to it twice.
    if (menu->property(watched).toBool())
        return;
    menu->setProperty(watched, true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        assign(menu);
        // Submenus filled in later are reached through the menu that opens them.
        for (QAction *a : menu->actions())
            if (a->menu())
                keepMarked(a->menu());
    });
}

} // namespace Mnemonics
