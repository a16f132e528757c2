/*
 * Puts captions built from keys on a window's controls. A fixed table of rows, built once, pairs
 * an object name with a key and says where the text goes: a menu item reached by its path of
 * captions, a grid column by its field, a tooltip, a prompt, an accessible name, or the control's
 * own caption, optionally followed by a second key's text or a module's name. apply indexes the
 * window's named objects and resolves every row to its targets before changing anything. It then
 * sets the captions in table order, and afterwards widens buttons placed by position so no caption
 * is cut.
 */
#include "app/widgets/LanguageCaptions.h"

#include "browse/DatasetModel.h"
#include "context/AppContext.h"
#include "context/widgets/ModuleWindowNames.h"
#include "data/ModuleCatalog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QHash>
#include <QSet>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace LanguageCaptions {

namespace {

// Every other row builder starts from this one; the Latin-1 literals are copied into the row's
// strings, so the row keeps no pointer to the caller's bytes.
Row plain(const char *object, const char *key)
{
    Row r;
    r.object = QString::fromLatin1(object);
    r.key = QString::fromLatin1(key);
    return r;
}

// The key is always "Adding"; caption then appends, after a space, either tailKey's text
// (Tail::Text) or the module's name (Tail::ModuleName), and the module-name rows pass no tailKey.
Row adding(const char *object, Tail tail, const char *tailKey, Module module = Module::Strain)
{
    Row r = plain(object, "Adding");
    r.tail = tail;
    if (tailKey)
        r.tailKey = QString::fromLatin1(tailKey);
    r.tailModule = module;
    return r;
}

// A row for one column title: resolve looks up the grid by name and targets each model column
// whose field equals field, case ignored.
Row column(const char *grid, const char *field, const char *key)
{
    Row r = plain(grid, key);
    r.gridField = QString::fromLatin1(field);
    return r;
}

// path is the chain of captions from the named menu down to the item, compared without '&' by
// findInMenu.
Row menuItem(const char *menu, QStringList path, const char *key)
{
    Row r = plain(menu, key);
    r.menuPath = std::move(path);
    return r;
}

// The group and scope items of one print menu. The all-records items keep
// what the module names give them; the formats keep their designed names.
void addPrintMenu(QVector<Row> &rows, const char *menu)
{
    // These are the designed English captions the paths are matched against; they must equal the
    // menu's action texts once '&' is removed, or the row resolves to nothing.
    const QString overviewReport = QStringLiteral("Overview report");
    const QString detailedReport = QStringLiteral("Detailed report");
    const QString createPdf = QStringLiteral("Create PDF");
    const QString overviewPdf = QStringLiteral("Overview PDF");
    const QString detailedPdf = QStringLiteral("Detailed PDF");
    const QString exportGroup = QStringLiteral("Export");
    const QString overview = QStringLiteral("Overview");
    const QString detailed = QStringLiteral("Detailed");
    const QStringList scopes = {QStringLiteral("Current view"), QStringLiteral("Selected"),
                                QStringLiteral("Selected species")};
    // Adds the group item itself with key, then one row per scope below it; both selection scopes
    // take the "Selected" key.
    auto withScopes = [&](const QStringList &group, const char *key) {
        rows << menuItem(menu, group, key);
        rows << menuItem(menu, group + QStringList{scopes[0]}, "current_view");
        rows << menuItem(menu, group + QStringList{scopes[1]}, "Selected");
        rows << menuItem(menu, group + QStringList{scopes[2]}, "Selected");
    };
    withScopes({overviewReport}, "overview_report");
    withScopes({detailedReport}, "detail_report");
    rows << menuItem(menu, {createPdf}, "Create_PDF");
    // Nested two deep, so a scope's path reads e.g. Create PDF, Overview PDF, Selected: three
    // steps through findInMenu.
    withScopes({createPdf, overviewPdf}, "overview");
    withScopes({createPdf, detailedPdf}, "Detailed");
    rows << menuItem(menu, {exportGroup}, "Export");
    // Under "Export" the short keys, so the English captions stay as designed.
    withScopes({exportGroup, overview}, "overview");
    withScopes({exportGroup, detailed}, "Detailed");
}

// Rows are appended in a fixed order that matters: apply sets captions in this order, so where two
// rows reach the same target the one added later shows.
QVector<Row> buildTable()
{
    QVector<Row> rows;

    // The main menu, in its order.
    const char *const menu[][2] = {
        {"FileMenu", "file"}, {"CreateNewMenu", "create_new"}, {"Exit1", "exit"}, {"ToolsMenu", "tools"},
        {"ImportMenu", "import"}, {"DatabaseMenu", "database"}, {"ColumnsAndFieldsMenu", "columns_and_fields"},
        {"Makeacopy1", "make_a_copy"}, {"Changecolumnorfieldtitles1", "change_column_and_fields"},
        {"Renamemodules1", "rename_modules"}, {"OpenMenu", "open"}, {"Settings1", "settings"},
        {"LanguageMenu", "change_language"}, {"ThemeMenu", "Tut10"}, {"LogMenu", "Log"}, {"Open1", "Show_log"},
        {"Clearlog1", "clear_log"}, {"Videotutorials1", "Video_tutorials"}, {"HelpMenu", "help"},
        {"Aboutus1", "about"}, {"CryoledgerHomepage1", "visit_us_on_internet"},
        {"UpdateCryoledger1", "check_for_updates"}, {"Species4", "Species"}, {"ViewMenu", "view"},
        {"Refresh1", "refresh"}, {"Load1", "load_local_database"}, {"Setpathmanually1", "load_network_database"},
        {"ImportFromFile1", "Import_from_file"},
    };
    // An entry whose object the window lacks resolves to no target and is skipped by apply rather
    // than failing.
    for (const auto &entry : menu)
        rows << plain(entry[0], entry[1]);

    // The tutorial items.
    const char *const tutorials[][2] = {
        {"Firsttimeusers1", "Getting_started"}, {"Usingthecustomlist1", "Using_custom_list"},
        {"Sortingdata1", "Moving_columns_and_sorting_data"}, {"Showorhidecolumns1", "Show_or_hide_columns"},
        {"Importstrains1", "Import_data"},
    };
    for (const auto &entry : tutorials)
        rows << plain(entry[0], entry[1]);
    // Tail::ModuleName rows end with the module's name as the settings give it, so a renamed
    // module shows in its item.
    rows << adding("Addingspecies1", Tail::Text, "Species") << adding("Addingstorage1", Tail::Text, "Storage")
         << adding("Addingstrains1", Tail::ModuleName, nullptr, Module::Strain)
         << adding("Addingplasmids1", Tail::ModuleName, nullptr, Module::Plasmid)
         << adding("Addingoligos1", Tail::ModuleName, nullptr, Module::Oligo)
         << adding("Useraccounts1", Tail::Text, "user_account");

    // The command buttons and grid pop-up items of the module, custom-list
    // and columns pages.
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        // Object names come from the module's page; several controls share a key, e.g. the button
        // and the pop-up item that both read "Add_new".
        const ModulePageNames &p = ModuleWindow::pageNames(m.module);
        // The byte array lives until the end of the statement below, long enough for plain to copy
        // its bytes.
        const QByteArray highlightMenu = QByteArray(m.prefix) + "HighlightMenu";
        rows << plain(p.newButton, "Add_new") << plain(p.editButton, "Edit") << plain(p.duplicateButton, "Duplicate")
             << plain(p.deleteButton, "Delete") << plain(p.printButton, "Print")
             << plain(p.addCustomButton, "custom_list") << plain(p.addNew, "Add_new") << plain(p.editData, "Edit")
             << plain(p.duplicate, "Duplicate") << plain(p.addCustom, "custom_list")
             << plain(highlightMenu.constData(), "highlight") << plain(p.highlightOn, "on")
             << plain(p.highlightOff, "off");
        const CustomPageNames &c = ModuleWindow::customPageNames(m.module);
        rows << plain(c.printButton, "Print") << plain(c.removeButton, "Delete") << plain(c.clearButton, "Clear_list");
        rows << plain(ModuleWindow::names(m.module).selectAllButton, "Select_all");
        if (p.copySequence)
            rows << plain(p.copySequence, "copy_sequence");
        rows << plain(p.openFile, "open_file");
    }
    const char *const settingsButtons[][2] = {
        {"AddNewLocationButton", "Add_new"}, {"EditLocationButton", "Edit"}, {"DeleteLocationButton", "Delete"},
        {"AddNewAntibioticButton", "Add_new"}, {"EditAntibioticButton", "Edit"},
        {"DeleteAntibioticButton", "Delete"}, {"AddNewUserButton", "Add_new"}, {"EditUserButton", "Edit"},
        {"DeleteUserButton", "Delete"}, {"AddNewSpeciesButton", "Add_new"}, {"EditSpeciesButton", "Edit"},
        {"DeleteSpeciesButton", "Delete"}, {"Button22", "Print"}, {"SpeciesHighlightMenu", "highlight"},
        {"On2", "on"}, {"Off2", "off"}, {"Addnew2", "Add_new"}, {"Duplicate2", "Duplicate"}, {"Editdata1", "Edit"},
    };
    for (const auto &entry : settingsButtons)
        rows << plain(entry[0], entry[1]);

    // The print menus' group and scope items.
    for (Module m : ModuleCatalog::allModules)
        addPrintMenu(rows, ModuleWindow::pageNames(m).printMenu);
    for (Module m : ModuleCatalog::allModules)
        addPrintMenu(rows, ModuleWindow::customPageNames(m).printMenu);
    addPrintMenu(rows, "SpeciesPrintPopup");
    // Set a second time, so the species menu's first group reads "overview".
    rows << menuItem("SpeciesPrintPopup", {QStringLiteral("Overview report")}, "overview");

    // The settings pages: selector buttons, links, their explanations and headings.
    const char *const settings[][2] = {
        {"home_button", "home"}, {"usermanagement_button", "user_accounts"}, {"UserAccountsLink", "user_accounts"},
        {"UserAccountsHeading", "user_accounts"}, {"UserAccountsNote", "Add_remove_users"},
        {"renamecolumns_button", "show_hide_columns"}, {"ShowHideColumnsLink", "show_hide_columns"},
        {"ShowHideColumnsNote", "decide_visible_columns"}, {"species_button", "Species"}, {"Label53", "Species"},
        {"SpeciesHeading", "Species"}, {"SpeciesNote", "Add_remove_species"}, {"importdata_button", "import_data"},
        {"ImportDataLink", "import_data"}, {"ImportDataNote", "import_data_from_other_source"},
        {"freezers_button", "storage_list"}, {"Label38", "storage_list"}, {"StorageHeading", "storage_list"},
        {"StorageNote", "manage_strains_oligos_plasmids_storage"}, {"antibiotics_button", "antibiotic_list"},
        {"Label46", "antibiotic_list"}, {"AntibioticsHeading", "antibiotic_list"},
        {"AntibioticsNote", "manage_antibiotics_and_abbreviations"},
        {"ImportMainLabel", "what_do_you_want_to_import"}, {"StartpageQuestionLabel", "What_do_you_want_to_do"},
        {"StartpageHeading", "Settings"}, {"SettingsMenuButton", "Settings"}, {"CustomButton", "Custom_list"},
    };
    for (const auto &entry : settings)
        rows << plain(entry[0], entry[1]);

    // The column titles of the reference lists' grids.
    rows << column("UserGrid", "NAME", "User_name") << column("UserGrid", "sRights", "Rights");
    rows << column("SpeciesGrid", "NAME", "Name") << column("SpeciesGrid", "REFERENCE", "Reference")
         << column("SpeciesGrid", "COMMENT1", "comment_1") << column("SpeciesGrid", "COMMENT2", "comment_2");
    rows << column("LocationGrid", "TEXT", "Name") << column("LocationGrid", "COMMENT1", "Comment_1")
         << column("LocationGrid", "COMMENT2", "comment_2");
    rows << column("AntibioticGrid", "TEXT", "Name") << column("AntibioticGrid", "ABR", "Abbreviation")
         << column("AntibioticGrid", "CONC", "Concentration") << column("AntibioticGrid", "COMMENT1", "comment_1")
         << column("AntibioticGrid", "COMMENT2", "comment_2");

    // Single labels; the columns page's help takes two keys, the later wins.
    rows << plain("DragColumnLabel", "change_column_titles_in_settings") << plain("HideLabel", "hide");
    // SearchEdit gets two rows: the toolTip flag sends this key to the tooltip only and the prompt
    // flag sends the next to the placeholder only, so neither overwrites the other.
    Row search = plain("SearchEdit", "press_enter_to_search");
    search.toolTip = true;
    rows << search;
    Row prompt = plain("SearchEdit", "Search");
    prompt.prompt = true;
    rows << prompt;
    rows << plain("Button1", "reset_field_titles");
    // Drop-downs read by what they choose, not by the entry they show.
    const char *const boxNames[][2] = {
        {"SearchCombobox", "Search_in"}, {"SearchColumnCB", "Search_column"}, {"SpeciesCB", "Species"}};
    for (const auto &entry : boxNames) {
        Row named = plain(entry[0], entry[1]);
        named.accessibleName = true;
        rows << named;
    }
    // Grids and lists read by what they list: a module's by the module's name.
    const char *const listNames[][2] = {{"LocationGrid", "Storage"}, {"AntibioticGrid", "antibiotic_list"},
                                        {"UserGrid", "user_accounts"}, {"SpeciesGrid", "Species"}};
    for (const auto &entry : listNames) {
        Row named = plain(entry[0], entry[1]);
        named.accessibleName = true;
        rows << named;
    }
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        const ModuleWindowNames &names = ModuleWindow::names(m.module);
        for (const char *object : {names.grid, names.columnList}) {
            // An empty key makes caption return the module's name alone, with no leading space;
            // the grid and the column list are both named after the module.
            Row named = plain(object, "");
            named.tail = Tail::ModuleName;
            named.tailModule = m.module;
            named.accessibleName = true;
            rows << named;
        }
        Row custom = plain(names.customGrid, "Custom_list");
        custom.accessibleName = true;
        rows << custom;
    }
    rows << plain("ColumnsHelpLabel", "Double_click_to_rename_title_or_module")
         << plain("ColumnsHelpLabel", "Click_on_the_module_to_rename_title");
    return rows;
}

// Drops the '&' mnemonic markers so captions compare as shown, e.g. "&Overview report" gives
// "Overview report".
QString plainText(const QString &caption)
{
    QString text = caption;
    return text.remove(QLatin1Char('&'));
}

// Walks path one menu level per step and descends into each found action's submenu. It returns the
// last step's action, or null when the start is not a menu, a step is missing, or an inner step
// has no submenu.
QAction *findInMenu(QMenu *menu, const QStringList &path)
{
    QAction *found = nullptr;
    for (const QString &step : path) {
        if (!menu)
            return nullptr;
        found = nullptr;
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            if (plainText(action->text()) == step) {
                found = action;
                break;
            }
        }
        if (!found)
            return nullptr;
        menu = found->menu();
    }
    return found;
}

// One control a row reaches.
struct Target
{
    QObject *object = nullptr;
    DatasetModel *model = nullptr;
    int column = -1;
};

// The window's objects by name, each name's in the order findChildren gives them.
using ObjectsByName = QHash<QString, QList<QObject *>>;

// Turns one row into the controls it changes. A menu-path row yields at most one action per menu,
// and a grid-field row one target per matching column of a view backed by a DatasetModel. Any
// other row yields the objects themselves.
QVector<Target> resolve(QWidget *window, const Row &row, const ObjectsByName &byName)
{
    QVector<Target> targets;
    QList<QObject *> objects = row.object.isEmpty() ? window->findChildren<QObject *>(row.object)
                                                    : byName.value(row.object);
    // findChildren never returns the window itself, so a row naming the window adds it, ahead of
    // its children.
    if (window->objectName() == row.object)
        objects.prepend(window);
    for (QObject *object : objects) {
        if (!row.menuPath.isEmpty()) {
            if (QAction *item = findInMenu(qobject_cast<QMenu *>(object), row.menuPath))
                targets.append({item});
        } else if (!row.gridField.isEmpty()) {
            auto *view = qobject_cast<QAbstractItemView *>(object);
            auto *model = view ? qobject_cast<DatasetModel *>(view->model()) : nullptr;
            if (!model)
                continue;
            for (int c = 0; c < model->columns().size(); ++c) {
                if (model->columns().at(c).field.compare(row.gridField, Qt::CaseInsensitive) == 0)
                    targets.append({nullptr, model, c});
            }
        } else {
            targets.append({object});
        }
    }
    return targets;
}

// The row's flags are checked first, in this order: model column, prompt, accessible name,
// tooltip. Only a row with none of them sets the control's own caption, chosen by its type.
void setCaption(const Target &target, const Row &row, const QString &text)
{
    if (target.model) {
        target.model->setTitle(target.column, text);
        return;
    }
    QObject *object = target.object;
    if (row.prompt) {
        if (auto *edit = qobject_cast<QLineEdit *>(object)) {
            // This is read before the placeholder changes: a field whose text is the old prompt is
            // showing the prompt, and its text is replaced to follow the new one. Comparing after
            // the change would miss it.
            const bool showingPrompt = edit->text() == edit->placeholderText();
            edit->setPlaceholderText(text);
            edit->setAccessibleName(text);
            if (showingPrompt)
                edit->setText(text);
        }
        return;
    }
    if (row.accessibleName) {
        if (auto *widget = qobject_cast<QWidget *>(object))
            widget->setAccessibleName(text);
        // The box's own text box is read apart from it.
        if (auto *box = qobject_cast<QComboBox *>(object); box && box->lineEdit())
            box->lineEdit()->setAccessibleName(text);
        return;
    }
    if (row.toolTip) {
        if (auto *widget = qobject_cast<QWidget *>(object))
            widget->setToolTip(text);
        else if (auto *action = qobject_cast<QAction *>(object))
            action->setToolTip(text);
        return;
    }
    // The casts run from action to group box; an object of none of these types gets no caption,
    // though apply still counts it.
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setText(text);
    } else if (auto *menu = qobject_cast<QMenu *>(object)) {
        menu->setTitle(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(object)) {
        button->setText(text);
        // A split button's arrow is read as its menu: named after the button.
        if (auto *tool = qobject_cast<QToolButton *>(button);
            tool && tool->menu() && tool->popupMode() == QToolButton::MenuButtonPopup)
            tool->menu()->setAccessibleName(plainText(text));
    } else if (auto *label = qobject_cast<QLabel *>(object)) {
        label->setText(text);
        // A label placed by position grows with its text; a laid-out one is sized by its layout.
        if (!label->parentWidget() || !label->parentWidget()->layout())
            label->adjustSize();
    } else if (auto *box = qobject_cast<QGroupBox *>(object)) {
        box->setTitle(text);
    }
}

// Buttons placed by position keep their designed place and width while their
// text fits; a longer caption widens its button and moves the ones after it in
// the same row to the right, so no caption is cut.
void fitButtonRows(const QSet<QWidget *> &parents)
{
    // Each parent holds buttons placed by position; only its direct children are moved, sorted by
    // y then x so a line is walked left to right.
    for (QWidget *parent : parents) {
        QList<QAbstractButton *> buttons = parent->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
        std::sort(buttons.begin(), buttons.end(), [](const QAbstractButton *a, const QAbstractButton *b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        // row holds the y of the line being walked; a new y resets shift, so growth never carries
        // into another line, and buttons share a line only when their y is exactly equal.
        int row = -1;
        int shift = 0;   // how far the rest of the row moves right
        for (QAbstractButton *button : buttons) {
            if (button->y() != row) {
                row = button->y();
                shift = 0;
            }
            const int designed = button->width();
            // The button is never narrower than designed: a shorter caption leaves it as it was.
            const int width = std::max(designed, button->sizeHint().width());
            button->setGeometry(button->x() + shift, button->y(), width, button->height());
            // E.g. two buttons at x 10 and 100, both 80 wide: a hint of 110 for the first sets
            // shift to 30, and the second moves to x 130.
            shift += width - designed;
        }
    }
}

} // namespace

const QVector<Row> &table()
{
    // Built on the first call only, as a function-local static; every later call returns the same
    // rows.
    static const QVector<Row> rows = buildTable();
    return rows;
}

// E.g. the adding row for plasmids joins app.L("Adding"), a space and the plasmid module's name
// from the settings; with no key, or a key whose result is empty, no space is put before the tail.
QString caption(AppContext &app, const Row &row)
{
    // No key: the tail alone (a module's name).
    QString text = row.key.isEmpty() ? QString() : app.L(row.key);
    const QString space = text.isEmpty() ? QString() : QStringLiteral(" ");
    switch (row.tail) {
    case Tail::None:
        break;
    case Tail::Text:
        text += space + app.L(row.tailKey);
        break;
    case Tail::ModuleName:
        text += space + ModuleCatalog::moduleName(app.settings, row.tailModule);
        break;
    }
    return text;
}

// Returns how many targets were set, counted per target, so one row reaching three objects counts
// three and a row reaching none adds nothing.
int apply(AppContext &app, QWidget *window)
{
    // Every menu path is matched against the designed captions, before any changes.
    const QVector<Row> &rows = table();
    // One walk over the window's objects instead of one per row.
    ObjectsByName byName;
    for (QObject *object : window->findChildren<QObject *>())
        if (!object->objectName().isEmpty())
            byName[object->objectName()].append(object);
    QVector<QVector<Target>> targets;
    targets.reserve(rows.size());
    for (const Row &row : rows)
        targets.append(resolve(window, row, byName));

    int applied = 0;
    QSet<QWidget *> placedButtonParents;
    for (int i = 0; i < rows.size(); ++i) {
        if (targets[i].isEmpty())
            continue;
        const QString text = caption(app, rows[i]);
        for (const Target &target : targets[i]) {
            setCaption(target, rows[i], text);
            ++applied;
            // Model targets have no object and cast to null; only buttons in a parent without a
            // layout are refitted.
            auto *button = qobject_cast<QAbstractButton *>(target.object);
            if (button && button->parentWidget() && !button->parentWidget()->layout())
                placedButtonParents.insert(button->parentWidget());
        }
    }
    // Runs after every caption is set, so widths follow the final texts, including rows that
    // overwrote earlier ones.
    fitButtonRows(placedButtonParents);
    return applied;
}

} // namespace LanguageCaptions
