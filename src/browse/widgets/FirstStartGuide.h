#pragma once

#include "context/widgets/WindowParts.h"
#include "data/Module.h"

#include <QObject>

class AppContext;

// Shows each module page's guide in place of its grid while the module holds
// no record, and offers the strain guide's way to the species list while
// there is no species. Follows every reload of the module and species
// lists, so the guide goes with the first record and comes back with the
// last one deleted.
class FirstStartGuide : public QObject
{
    Q_OBJECT

public:
    FirstStartGuide(AppContext &app, const WindowParts &window, QObject *parent = nullptr);

    // Looks at every module again (texts included, in the current language).
    void refresh();
    void refresh(Module module);

private:
    // True when the module's table holds a record, whatever search or
    // species filter its grid shows; false also when the list is not open.
    bool hasRecords(Module module);

    AppContext &m_app;
    WindowParts m_parts;
};
