#pragma once

#include "data/Module.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// What a module page shows in place of its grid while the module holds no
// record: what the module is for and the first steps, each a button that
// asks for the command of the same name. The receiver runs the command with
// its own rights check; the guide itself changes nothing.
class ModuleGuide : public QWidget
{
    Q_OBJECT

public:
    // module: 0 strains .. 4 inventories
    explicit ModuleGuide(Module module, QWidget *parent = nullptr);

    Module module() const { return m_module; }

    // Texts from the language file (text gives the text of a language key)
    // and the module's own name as the user named it.
    using TextLookup = std::function<QString(const QString &key)>;
    void setTexts(const TextLookup &text, const QString &moduleName);
    // Strains only: the way to the species list is offered while there is none.
    void setSpeciesMissing(bool missing);

    QLabel *heading() const { return m_heading; }
    QLabel *description() const { return m_description; }
    QPushButton *addNewButton() const { return m_addNew; }
    QPushButton *importButton() const { return m_import; }
    // nullptr outside the strain page.
    QPushButton *addSpeciesButton() const { return m_addSpecies; }

    // The language keys of a module's description and of the other texts.
    static QString descriptionKey(Module module);

signals:
    void addNewRequested(Module module);
    void importRequested(Module module);
    void addSpeciesRequested();

private:
    Module m_module;
    QLabel *m_heading = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_firstSteps = nullptr;
    QLabel *m_speciesHint = nullptr;
    QPushButton *m_addNew = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_addSpecies = nullptr;
};
