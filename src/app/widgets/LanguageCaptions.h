#pragma once

#include "data/Module.h"

#include <QString>
#include <QStringList>
#include <QVector>

class AppContext;
class QWidget;

// The main window's captions in the interface language: one table of control
// and language key, applied in its order, so where a control appears twice
// the later row wins. A control the window does not have (yet) is passed over.
namespace LanguageCaptions {

// What a caption is made of besides its key's text.
enum class Tail {
    None,
    Text,         // a blank and the text of tailKey
    ModuleName,   // a blank and the name of tailModule
};

struct Row
{
    QString object;         // objectName of a widget, action or menu
    // Inside a menu: the designed captions leading to the item, e.g.
    // {"Export", "Overview", "Selected"}; matched before any row is applied.
    QStringList menuPath;
    QString gridField;      // a grid's column, by the field it shows
    bool toolTip = false;   // the tool tip rather than the caption
    // A line edit's prompt: its placeholder, its accessible name and its text
    // while that still is the prompt.
    bool prompt = false;
    bool accessibleName = false;   // the name read to assistive technology rather than the caption
    QString key;
    Tail tail = Tail::None;
    QString tailKey;
    Module tailModule = Module::Strain;
};

// In the order applied.
const QVector<Row> &table();

// The caption a row gives (key text plus its tail).
QString caption(AppContext &app, const Row &row);

// Applies the table to the window and its menus; returns how many controls
// received a caption.
int apply(AppContext &app, QWidget *window);

} // namespace LanguageCaptions
