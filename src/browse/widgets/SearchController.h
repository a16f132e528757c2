#pragma once

#include "context/widgets/WindowParts.h"
#include "browse/SearchEngine.h"
#include "browse/widgets/SearchNotice.h"
#include "data/Module.h"

#include <QObject>
#include <QVector>

class AppContext;
class BrowseController;
class ColumnLayoutController;
class QComboBox;
class QLineEdit;
class UserInterface;

// The search box, its target and column lists, the species filter and the
// title clicks of the grids, wired to the search engine.
class SearchController : public QObject
{
    Q_OBJECT

public:
    SearchController(AppContext &app, const WindowParts &window, WindowNavigation &navigation, BrowseController &browse, ColumnLayoutController &columns,
                     UserInterface &ui, QObject *parent = nullptr);

    SearchEngine &engine() { return m_engine; }

    // The search box's text until the user clicks it: a prompt, not a text to
    // look for. The designed one; the window shows it in its language, as the
    // box's placeholder.
    static QString prompt() { return QStringLiteral("Search"); }

    // section: 0 strains, 1 oligos, 2 plasmids, 3 antibodies, 5 inventories; others leave "all columns" alone.
    void FillSearchColumns(int section);
    static int sectionFor(Module module);

    // A module page chosen by its button or the "Open" menu.
    void moduleChosen(Module module);
    // A custom-list page opened: the search works on that list.
    void customListOpened(Module module);
    void runSearch();
    void PopulateSpeciesCB();
    // Selects the species with that key and filters the strains by it.
    void selectSpecies(int key);
    // Before the lists are loaded at start-up: see SearchEngine::prepareSpecies.
    void prepareSpecies(int key) { m_engine.prepareSpecies(key); }
    void SpeciesCBChange();
    void titleClicked(Module module, bool customList, int logicalColumn);
    // "Show all records" of a search notice: the search box emptied, every
    // record of that list shown again.
    void showAllRecords(Module module, bool customList);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString searchText() const;
    void targetChosenByUser(int target);
    std::optional<Module> currentModule() const;
    // The notice over the list a search has just run on; an empty text hides it.
    SearchNotice::Texts noticeTexts();
    void showSearchNotice(Module module, bool customList, const QString &text);

    AppContext &m_app;
    WindowParts m_parts;
    WindowNavigation &m_nav;
    BrowseController &m_browse;
    ColumnLayoutController &m_columns;
    UserInterface &m_ui;
    SearchEngine m_engine;
    QVector<SearchEngine::ColumnEntry> m_entries;
    QLineEdit *m_edit;
    QComboBox *m_target;
    QComboBox *m_column;
};
