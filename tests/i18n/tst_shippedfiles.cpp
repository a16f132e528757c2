// The ini files that ship in the program folder: language texts, per-language
// settings, language selection and theme. The program has no built-in column
// layout, so a wrong field name or a label that does not match its column title
// here shows up as an empty grid column or a label that stops following renames.

#include <QRegularExpression>
#include <QtTest>

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringDecoder>

namespace {

// Section and key names are folded to lower case, as the program compares them.
struct IniContents
{
    // Section name to key to value; names are lower-case, and values are trimmed but keep their
    // case.
    QHash<QString, QHash<QString, QString>> sections;
    // Everything readIni found wrong, each naming its line; the tests require it to be empty.
    QStringList problems;

    // Each lookup lower-cases its argument, so callers may write section and key names in any
    // case.
    bool hasSection(const QString &section) const { return sections.contains(section.toLower()); }
    QHash<QString, QString> section(const QString &section) const { return sections.value(section.toLower()); }
    QString value(const QString &section, const QString &key) const
    {
        return sections.value(section.toLower()).value(key.toLower());
    }
};

// Reads a file strictly and collects problems instead of stopping. A file that cannot be opened
// returns with that single problem and no sections. A byte-order mark or invalid UTF-8 is
// reported, and the text is still parsed. Each trimmed line is then a blank, a ";" comment, a
// [section] header, or key=value inside a section; anything else is reported.
IniContents readIni(const QString &path)
{
    IniContents ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ini.problems << QStringLiteral("cannot open %1").arg(path);
        return ini;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        ini.problems << QStringLiteral("starts with a byte-order mark");

    // One decoder call converts the whole file, so hasError covers every malformed sequence in it.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        ini.problems << QStringLiteral("not valid UTF-8");

    QString current;
    bool inSection = false;
    // Splitting on "\n" alone leaves a "\r" from CRLF line ends, which trimmed() then removes.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // Line numbers count from 1 and include blank and comment lines, so they match the file as
        // an editor shows it.
        const QString where = QStringLiteral("line %1: %2").arg(i + 1).arg(line);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // The name inside the brackets is trimmed and lower-cased, so [Language] and [
            // language ] are the same section and a second one is reported as repeated.
            current = line.mid(1, line.size() - 2).trimmed().toLower();
            if (ini.sections.contains(current))
                ini.problems << QStringLiteral("section repeated, ") + where;
            // operator[] creates the section even when no key follows, so hasSection is true for
            // an empty section.
            ini.sections[current];
            inSection = true;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A key before any section is reported, and so is a line with no "=" (eq is -1) or one
        // starting with it (eq is 0, no key).
        if (!inSection || eq <= 0) {
            ini.problems << QStringLiteral("not a key line, ") + where;
            continue;
        }
        const QString key = line.left(eq).trimmed().toLower();
        // A repeated key keeps the value read first; the later line is only reported.
        QHash<QString, QString> &values = ini.sections[current];
        // Keys that differ only in case read the same line; a second one is dead.
        if (values.contains(key))
            ini.problems << QStringLiteral("key repeated, ") + where;
        else
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return ini;
}

// The text lives in one static buffer that each call overwrites, so the pointer must be used
// before the next call, as a QVERIFY2 message is.
const char *problemsOf(const IniContents &ini)
{
    static QByteArray text;
    text = ini.problems.join(QLatin1String("; ")).toUtf8();
    return text.constData();
}

// The numbered values a text takes, and any other use of "%" (a stray one
// the program would hand out as it is).
QStringList placeholders(const QString &text)
{
    // Each "%" is taken with the digits after it, and always at least two characters: "50% of %12"
    // gives "% " and "%12". A "%" at the very end gives just "%", because mid stops at the end of
    // the text.
    QStringList found;
    for (int i = text.indexOf(QLatin1Char('%')); i >= 0; i = text.indexOf(QLatin1Char('%'), i + 1)) {
        int end = i + 1;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        found << text.mid(i, std::max(end - i, 2));
    }
    // Sorting makes the comparison ignore order, so a translation may place its values in another
    // order than English.
    found.sort();
    return found;
}

QString shippedFile(const QString &name)
{
    // CRYO_SHIPPED_DIR must expand to a string literal, since it is joined with "/" at compile
    // time.
    return QStringLiteral(CRYO_SHIPPED_DIR "/") + name;
}

// Every key each Babel file must hold a non-empty text for, and the only keys it may hold. Entries
// that differ only in case, such as Cancel and cancel, fold to one key in readIni and so name the
// same line.
const QStringList &languageTextKeys()
{
    static const QStringList keys = {
        "Abbreviation", "about", "Action_was_cancelled", "Add_new", "Add_remove_species",
        "Add_remove_users", "Adding", "all", "All", "all_columns", "Antibiotic", "antibiotic_list",
        "Cancel", "cancel", "change_column_and_fields", "change_column_titles_in_settings",
        "change_language", "check_for_updates", "Clear_list", "clear_log",
        "Click_on_the_module_to_rename_title", "columns_and_fields", "comment_1", "Comment_1",
        "comment_2", "Concentration", "contact_us", "could_not_check_for_updates",
        "could_not_connect_to_internet", "create_new", "Create_PDF", "current_view", "Custom_list",
        "custom_list", "database", "decide_visible_columns", "Delete", "Delete_account",
        "detail_report", "Detailed", "Do_you_want_continue", "Do_you_want_to_continue",
        "Do_you_want_to_delete_this_item_permanently",
        "Do_you_want_to_delete_this_user_account_permanently",
        "Do_you_want_to_make_a_copy_of_the_database", "Do_you_want_to_restore_columns_and_titles",
        "Double_click_to_rename_title_or_module", "Duplicate", "Edit", "Edit_account",
        "Edit_caption", "Enter_password", "exit", "Export", "file", "Getting_started", "help", "hide",
        "highlight", "home", "import", "Import_complete", "Import_data", "import_data",
        "import_data_from_other_source", "invalid_filename", "invalid_password",
        "item_added_to_customlist", "item_has_been_duplicated", "Item_has_been_duplicated",
        "Items_added_to_custom_list", "items_have_been_duplicated", "Log", "login", "make_a_copy",
        "manage_antibiotics_and_abbreviations", "manage_strains_oligos_plasmids_storage",
        "Moving_columns_and_sorting_data", "multiple_selections_not_allowed_when_deleting_data",
        "Name", "New_caption", "No_species_selected", "off", "ok", "on", "open", "overview",
        "overview_report", "password", "Please_restart_cryoledger_to_complete_update",
        "please_restart_cryoledger_to_complete_update", "press_enter_to_search", "Print",
        "Reference", "Register_or_select_where_the_items_are_stored", "rename_modules", "Rights",
        "Save", "Select_all", "Selected", "Settings", "settings", "show_character",
        "show_hide_columns", "Show_log", "Show_or_hide_columns", "Species", "Storage",
        "storage_list", "Switch_to_xp",
        "This_will_open_your_default_browser_and_start_the_videotutorial",
        "this_will_open_your_default_movie_player_and_start_the_video_tutorial",
        "Title_cannot_be_blank", "tools", "Tut10", "Unable_to_download_file", "unable_to_reset",
        "user_account", "user_accounts", "User_name", "user_rights_not_defined", "username",
        "Using_custom_list", "Video_tutorials", "visit_us_on_internet", "Welcome",
        "What_do_you_want_to_do", "what_do_you_want_to_import", "Windows7theme",
        "You_are_required_to_ahve_one_admin_account",
        "You_do_not_have_the_rights_to_perform_this_action",
        "you_have_successfully_changed_cryoledger_settings_to_default",
        "you_have_the_latest_version_of_Cryoledger", "you_need_to_add_data_to_the_custom_list_first",
        // Accounts on shared and older databases.
        "first_account_created_elsewhere", "characters_cannot_be_stored",
        // Record commands: a committed write whose later steps failed.
        "Saved_but",
        // The guide of an empty module page.
        "guide_strains", "guide_oligos", "guide_plasmids", "guide_antibodies", "guide_inventories",
        "guide_first_steps", "guide_species_first", "Add_a_species_first",
        // The report preview.
        "Report_text_not_found", "Report_print_failed",
        // The import: refused rows, progress and files.
        "Import_failed", "Import_line", "Import_not_an_integer", "Import_unknown_location",
        "Import_unknown_species", "Import_rows", "Import_from_file", "Import_file_unreadable",
        "Import_file_empty", "Import_map_name_first", "Import_map_location_first", "Import_map_species_first",
        "Import_not_imported",
        // Two installations on one record: a deleted or changed record, a deleted list entry.
        "Record_deleted_elsewhere", "Save_as_new_record", "Save_as_new_account", "Record_changed_elsewhere",
        "Conflict_value_read", "Conflict_value_stored", "Conflict_value_typed", "Conflict_value_empty",
        "Conflict_value_hidden", "Conflict_choose", "Conflict_keep_mine", "Conflict_reload", "Conflict_back",
        "Entry_deleted_elsewhere",
        // A lost database connection; a program folder that cannot be written.
        "Connection_lost", "Connection_still_away", "Settings_not_writable", "Log_not_writable",
        "Write_refused_log", "Settings_not_saved",
        // Files refused by what they hold, the reading's progress, damaged settings.
        "Import_file_cell_beyond", "Import_file_too_many_rows", "Import_file_too_many_columns",
        "Import_file_too_many_cells", "Import_file_too_large", "Import_file_open_quote", "Import_file_not_a_table",
        "Import_file_out_of_memory", "Import_file_reading", "Import_file_columns_shown", "Settings_file_unreadable",
        "Setting_too_long",
        // The update check's message and its notes in the status bar
        "update_check_unreachable", "update_check_unreachable_note", "update_check_failed_note",
        "update_check_installed_note",
        // Printed pages: the footer, the export's progress and failure.
        "Report_printed", "Report_records", "Report_page", "Report_page_of", "Report_exporting", "Report_export_progress",
        "Report_export_failed",
        // Texts that were literal in the windows before.
        "view", "refresh", "load_local_database", "load_network_database", "reset_field_titles", "Search",
        "copy_sequence", "open_file", "simple_text", "page_setup", "quick_export", "copy_page_text",
        "copy_page_picture", "zoom_out", "zoom_in", "outline", "first_page", "previous_page", "next_page",
        "last_page", "page_label", "find_label", "find_next", "page_number", "Report_page_view", "pages",
        "exporting_format", "export_progress", "Select_location", "repeat_password", "first_account_note",
        "create_account", "type_administrator_name", "passwords_differ", "rights_level_0", "rights_level_1",
        "rights_level_2", "rights_level_3", "remove_password", "remove_password_hint", "select_theme",
        "theme_picture", "do_not_show_on_startup", "about_version", "about_os", "about_database",
        "check_updates_automatically", "database_file_missing", "create_empty_database",
        "schema_script_missing", "clear_log_question", "list_not_read_whole", "reading_progress",
        "reading_rows_so_far", "multiple_selections_not_allowed_when_editing_data", "file_not_found",
        "open_with_associated_program", "sequence_copied", "new_antibiotic", "all_files", "network_database",
        "network_database_path", "network_database_example", "connect", "could_not_connect_to",
        "connected_to", "where_to_save_copy", "change_database", "restart_to_load_database",
        "click_module_to_rename", "restore_field_titles_question", "customize_names_hint",
        "import_intro_prepare", "import_intro_copy", "import_optional_fields", "import_required_fields",
        "import_begin", "wizard_next", "import_species_question", "import_species_chosen",
        "import_location_question", "import_location_chosen", "import_no_location", "import_required_heading",
        "import_number_added", "import_paste_left", "import_paste_right", "import_optional_heading",
        "import_copy_fields", "import_prepared", "import_click_preview", "import_preview",
        "import_preview_note", "import_preview_hint", "import_progress", "import_error_line",
        "import_error_line_field", "import_into", "choose_file", "file_label", "sheet_label",
        "location_label", "species_label", "first_rows_of_file", "column_mapping_question",
        "spreadsheet_files", "column_number", "label_colon", "field_whole_number_nothing_typed",
        "field_whole_number_typed", "field_too_long", "last_administrator_refusal", "update_not_started",
        "rights_0", "rights_1", "rights_2", "rights_3",
        // Import of real lab files: delimiters, title rows, long cells, missing names.
        "Import_too_long", "Import_line_n", "Import_row_n", "Import_delimiter", "Import_delimiter_tab",
        "Import_delimiter_semicolon", "Import_delimiter_comma", "Import_delimiter_bar", "Import_title_row",
        "Import_no_title_row", "Import_records_to_import", "Import_column_n", "Import_title_at_column",
        "Import_columns_clash", "Import_counts_differ", "Import_counts_differ_ask", "Import_cell_too_long",
        "Import_long_cells", "Import_long_choose", "Import_long_cut", "Import_long_leave_out",
        "Import_long_choose_first", "Import_missing_locations", "Import_missing_species",
        "Import_add_missing_names", "Import_records_imported", "Import_names_added", "Import_cells_cut",
        "Import_rows_left_out",
        // Themes, search notice and keyboard: the welcome window's choices, the
        // record dialog's small buttons, the species a record may lack.
        "Add_plasmid_to_strain", "Link_file_in_comment_2", "Theme_dark", "Theme_light", "Keep_this_look",
        "No_species", "Search_notice", "Records_shown", "No_records_match", "Show_all_records", "Search_in",
        "Search_column",
        // The records an import left out, saved to be fixed and imported again.
        "Import_save_left_out", "Import_save_left_out_title", "Import_left_out_filter",
        "Import_left_out_not_saved", "Import_and_more",
        // Whole patterns where a caption was joined from pieces: report titles,
        // record dialog titles, "all" scopes.
        "report_title_overview", "report_title_detail", "title_add_new", "title_edit", "edit_antibiotic",
        "all_species", "all_records_of", "database_file_filter",
        // Freezer boxes: the box map, its place dialog, the record dialog's place
        // row, the refusals of the storage tree and the printed box map.
        "Storage_off", "Storage_not_a_box", "Storage_cell_outside", "Storage_cell_taken", "Storage_tube_moved",
        "Storage_shrink_refused", "Storage_below_itself", "Storage_remove_refused", "Storage_size_invalid",
        "Storage_name_empty", "Storage_place_gone", "Storage_window_title", "Storage_col_place", "Storage_col_used",
        "Storage_col_free", "Storage_tree_name", "Storage_grid_name", "Storage_add_place", "Storage_change_place",
        "Storage_find_free", "Storage_clear_cells", "Storage_print_box", "Storage_close", "Storage_not_a_box_hint",
        "Storage_how_many", "Storage_how_many_bad", "Storage_no_free", "Storage_clear_question",
        "Storage_place_dialog", "Storage_is_box", "Storage_name_label", "Storage_rows_label", "Storage_cols_label",
        "Storage_naming_label", "Storage_naming_letters", "Storage_naming_numbers", "Storage_ok", "Storage_cancel",
        "Storage_menu_boxes", "Storage_menu_where", "Storage_record_no_place", "Storage_place_label",
        "Storage_pick_cell", "Storage_next_free", "Storage_no_place", "Storage_pick_title", "Storage_report_title",
        "Storage_report_printed", "Storage_report_counts", "Storage_report_cell", "Storage_report_module",
        "Storage_report_name",
        // Labels and scanning: the label print dialog, its stocks, the record
        // dialog's choice, a scanned code that names no record.
        "labels_menu", "labels_title", "labels_layout", "labels_symbol", "labels_records", "labels_selected",
        "labels_in_view", "labels_start", "labels_fields", "labels_preview", "labels_print", "labels_pdf",
        "labels_close", "labels_none", "labels_symbol_datamatrix", "labels_symbol_qr", "labels_symbol_code128",
        "label_layout_A4_65", "label_layout_A4_40", "label_layout_A4_24", "label_layout_A4_21",
        "label_layout_Letter_30", "label_layout_Letter_80", "label_layout_Roll_25x10", "label_layout_Roll_33x13",
        "label_layout_BoxLid_76x25", "labels_after_save", "scan_record_unknown",
        "labels_new_stock", "labels_stock_title", "labels_stock_name", "labels_stock_page", "labels_stock_label",
        "labels_stock_origin", "labels_stock_pitch", "labels_stock_grid", "labels_stock_save",
        "label_layout_no_name", "label_layout_bad_size", "label_layout_overlap", "label_layout_off_page",
        "label_layout_shipped",
        // A text longer than a statement takes, counted in bytes.
        "field_too_long_bytes",
        // Places taken by the file import: the place fields of the mapping,
        // what refuses a row's place, the boxes the file names that are not there.
        "Import_place_field", "Import_box_field", "Import_cell_field", "Import_place_no_box", "Import_place_no_cell",
        "Import_place_unknown_box", "Import_place_ambiguous", "Import_place_cell_outside", "Import_place_twice",
        "Import_unknown_boxes", "Import_tubes_placed",
        // Labels: a box's tubes, a lab's stock edited or deleted, a refusal naming its field.
        "labels_in_box", "labels_edit_stock", "labels_delete_stock", "labels_stock_edit_title",
        "labels_stock_delete_ask", "labels_stock_refused", "label_layout_bad_grid", "label_layout_too_big",
        "label_layout_exists",
        // A search text longer than a search takes.
        "search_text_too_long",
    };
    // Built once on first use; callers get a reference to the same list each time.
    return keys;
}

struct ModuleLayout
{
    // Each prefix names three settings sections, and settingsLayout requires every one of them to
    // have one key per grid field.
    QString prefix;             // "Strain" -> StrainGridOrder_user, StrainGridOrder_user_title, Strain_col
    QString textSection;        // field-title section of the record dialogs, import and reports
    QStringList fields;         // grid columns in their designed order
    // A key of the text section missing from this map (15 for Strain) must have an empty text, and
    // every key in the map must be present.
    QMap<int, QString> labels;  // field-title key -> the grid field it names
};

// The designed grid of each module, in the same spelling as the settings files, since the order
// section's values are compared with these names exactly, case included.
const QList<ModuleLayout> &moduleLayouts()
{
    static const QList<ModuleLayout> layouts = {
        {"Strain", "StrainText",
         {"STRAINNO", "NAME", "GENOTYPE", "ALLPLASMIDS", "SELMARKER", "PHENOTYPE", "STRAINPOSITION",
          "KEYWORD", "COMMENT1", "COMMENT2", "locationname", "OTHERMARKER", "REFERENCE", "ORGIN",
          "speciesname", "PROJECT", "TIMEADDED"},
         {{0, "STRAINNO"}, {1, "STRAINPOSITION"}, {2, "GENOTYPE"}, {3, "ALLPLASMIDS"},
          {4, "SELMARKER"}, {5, "PHENOTYPE"}, {6, "KEYWORD"}, {7, "COMMENT1"}, {8, "COMMENT2"},
          {9, "locationname"}, {10, "OTHERMARKER"}, {11, "REFERENCE"}, {12, "ORGIN"},
          {13, "speciesname"}, {14, "PROJECT"}, {16, "NAME"}}},
        {"Oligo", "OligoText",
         {"OLIGONO", "NAME", "SEQUENCE", "RE", "LENGTHBP", "locationname", "COMMENT1", "COMMENT2",
          "REFERENCE", "PROJECT", "KEYWORD", "TIMEADDED"},
         {{0, "NAME"}, {1, "OLIGONO"}, {2, "LENGTHBP"}, {3, "RE"}, {4, "SEQUENCE"}, {5, "COMMENT1"},
          {6, "COMMENT2"}, {7, "PROJECT"}, {8, "REFERENCE"}, {9, "KEYWORD"}, {10, "locationname"}}},
        {"Plasmid", "PlasmidText",
         {"PLASMIDNO", "NAME", "POLYLINKER", "LENGHTBP", "REFERENCE", "SELMARKER", "OTHERMARKER",
          "COMMENT1", "COMMENT2", "ORGIN", "KEYWORD", "locationname", "TIMEADDED"},
         {{0, "NAME"}, {1, "PLASMIDNO"}, {2, "SELMARKER"}, {3, "POLYLINKER"}, {4, "LENGHTBP"},
          {5, "COMMENT1"}, {6, "COMMENT2"}, {7, "REFERENCE"}, {8, "ORGIN"}, {9, "KEYWORD"},
          {10, "OTHERMARKER"}, {11, "locationname"}}},
        {"Antibody", "AntibodyText",
         {"ABNUMBER", "ABNAME", "CLONENUMBER", "SPECIFICITY", "ABSIZE", "ISOTYPE", "KEYWORD",
          "locationname", "EXCITE", "EMIT", "REFERENCE", "CONCENTRATION", "COMMENT1", "COMMENT2",
          "PROJECT", "TIMEADDED"},
         {{0, "ABNUMBER"}, {1, "ABNAME"}, {2, "CLONENUMBER"}, {3, "locationname"}, {4, "KEYWORD"},
          {5, "REFERENCE"}, {6, "ABSIZE"}, {7, "ISOTYPE"}, {8, "SPECIFICITY"}, {9, "COMMENT1"},
          {10, "COMMENT2"}, {11, "PROJECT"}, {12, "EXCITE"}, {13, "EMIT"}, {14, "CONCENTRATION"}}},
        {"Inventory", "InventoryText",
         {"INVENTORYNO", "NAME", "INVPOSITION", "REF", "COMPANY", "OWNER", "DOP", "KEYWORD",
          "COMMENT1", "COMMENT2", "TIMEADDED", "COST", "LocationName"},
         {{0, "INVENTORYNO"}, {1, "NAME"}, {2, "INVPOSITION"}, {3, "LocationName"}, {4, "COST"},
          {5, "REF"}, {6, "KEYWORD"}, {7, "COMMENT1"}, {8, "COMMENT2"}, {9, "COMPANY"},
          {10, "OWNER"}, {11, "DOP"}}},
    };
    return layouts;
}

// The strings "0" to "n-1", the keys a section with one entry per column must have; for n = 3 that
// is {"0", "1", "2"}, and for n = 0 the set is empty.
QSet<QString> positionKeys(int n)
{
    QSet<QString> keys;
    for (int i = 0; i < n; ++i)
        keys.insert(QString::number(i));
    return keys;
}

// The key names alone, which are already lower-case as readIni stores them.
QSet<QString> keySet(const QHash<QString, QString> &section)
{
    return QSet<QString>(section.keyBegin(), section.keyEnd());
}

} // namespace

class TestShippedFiles : public QObject
{
    Q_OBJECT

private:
    // Adds the columns code and number, then one row per language. Every language has a Babel and
    // a Cryoledger file, and English is left out where a file is compared with English itself.
    static void addLanguageRows(bool withEnglish = true);

private slots:
    void languageTexts_data() { addLanguageRows(); }
    void languageTexts();
    void languageTextsTranslated_data() { addLanguageRows(false); }
    void languageTextsTranslated();
    void settingsLayout_data() { addLanguageRows(); }
    void settingsLayout();
    void fieldTitlesFollowColumnTitles_data() { addLanguageRows(); }
    void fieldTitlesFollowColumnTitles();
    void selectionFiles();
    void frenchSpacing();
};

// The numbers are the values the tests expect in Language.ini's Type and in each settings file's
// Selected: 1 English, 2 Swedish, 3 Spanish, 4 French, 5 German.
void TestShippedFiles::addLanguageRows(bool withEnglish)
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("number");
    if (withEnglish)
        QTest::newRow("en") << "en" << 1;
    QTest::newRow("se") << "se" << 2;
    QTest::newRow("es") << "es" << 3;
    QTest::newRow("fr") << "fr" << 4;
    QTest::newRow("de") << "de" << 5;
}

// For one language file this checks: no read problems, only the LanguageText section, a non-empty
// text for every listed key, no "%" other than numbered places, the same places and stray "%" as
// the English text, and no key outside the list.
void TestShippedFiles::languageTexts()
{
    QFETCH(QString, code);
    const IniContents ini = readIni(shippedFile(QStringLiteral("Babel_%1.ini").arg(code)));
    const IniContents english = readIni(shippedFile(QStringLiteral("Babel_en.ini")));
    QVERIFY2(ini.problems.isEmpty(), problemsOf(ini));
    // With exactly one section required, texts put under another header fail here instead of
    // reading as missing one by one.
    QCOMPARE(ini.sections.size(), 1);
    QVERIFY(ini.hasSection(QStringLiteral("LanguageText")));

    // Numbered places ("%1") that the program fills, the same in every language.
    const QRegularExpression place(QStringLiteral("%(\\d)"));
    // Keeps only the single digit after each "%", sorted, so "%12" counts here as place 1, while
    // placeholders keeps it whole as "%12".
    auto places = [&place](const QString &text) {
        QStringList found;
        for (auto it = place.globalMatch(text); it.hasNext();)
            found << it.next().captured(1);
        found.sort();
        return found;
    };
    // Lower-cased to match the file's key names, for the check of unknown keys after the loop.
    QSet<QString> known;
    for (const QString &key : languageTextKeys()) {
        known.insert(key.toLower());
        // A key missing from the file reads as an empty text, and the next check reports it by
        // name.
        const QString text = ini.value(QStringLiteral("LanguageText"), key);
        QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("no text for ") + key));
        // Apart from its numbered places the lookup hands a text out unformatted.
        QVERIFY2(!QString(text).remove(place).contains(QLatin1Char('%')), qPrintable(key + QStringLiteral(": ") + text));
        // Compared as sorted digit lists, so "%2 of %1" matches "%1 of %2", but a dropped or added
        // place fails.
        QVERIFY2(places(text) == places(english.value(QStringLiteral("LanguageText"), key)),
                 qPrintable(key + QStringLiteral(" fills other places than in English: ") + text));
        // A text takes exactly the values the English one does (%1, %2 ...).
        QVERIFY2(placeholders(text) == placeholders(english.value(QStringLiteral("LanguageText"), key)),
                 qPrintable(key + QStringLiteral(": ") + text));
    }
    // A misspelt key would go unread while the real one reads "Text missing".
    const QSet<QString> inFile = keySet(ini.section(QStringLiteral("LanguageText")));
    // The file's keys minus the listed ones must be empty; the message lists any extras.
    QVERIFY2((inFile - known).isEmpty(), qPrintable(QStringList((inFile - known).values()).join(", ")));
}

// Requires most texts to differ from English and at least one letter outside ASCII, a sign of the
// language's own alphabet. A key missing from the translation reads as empty and so counts as
// differing; languageTexts reports missing keys separately.
void TestShippedFiles::languageTextsTranslated()
{
    QFETCH(QString, code);
    const IniContents english = readIni(shippedFile(QStringLiteral("Babel_en.ini")));
    const IniContents ini = readIni(shippedFile(QStringLiteral("Babel_%1.ini").arg(code)));
    QVERIFY2(english.problems.isEmpty(), problemsOf(english));
    QVERIFY2(ini.problems.isEmpty(), problemsOf(ini));

    const QHash<QString, QString> englishTexts = english.section(QStringLiteral("LanguageText"));
    const QHash<QString, QString> texts = ini.section(QStringLiteral("LanguageText"));
    // Without this, an empty or unreadable English file would give differing 0 and size 0, and 0
    // >= 0 would pass.
    QVERIFY(!englishTexts.isEmpty());
    int differing = 0;
    bool hasOwnLetters = false;
    // Only English keys are walked, so extra keys in the translation affect neither count.
    for (auto it = englishTexts.cbegin(); it != englishTexts.cend(); ++it) {
        const QString text = texts.value(it.key());
        if (text != it.value())
            ++differing;
        for (const QChar c : text)
            hasOwnLetters = hasOwnLetters || (c.isLetter() && c.unicode() > 0x7f);
    }
    // A few words ("OK", "Name") are the same in both languages.
    QVERIFY2(differing * 10 >= englishTexts.size() * 8,
             qPrintable(QStringLiteral("only %1 of %2 texts translated").arg(differing).arg(englishTexts.size())));
    // The check needs any letter above 0x7f in any text, so one accented word is enough.
    QVERIFY2(hasOwnLetters, "no accented letter anywhere: written without the language's letters?");
}

// For one language's settings file this checks: Selected equals the language's number, module
// captions 1 to 6 are not empty, no Database section and no key named path in any section. For
// each module layout, the order, title and visibility sections hold one key per column, the order
// names exactly the designed fields, titles are non-empty and distinct, and every column is
// visible.
void TestShippedFiles::settingsLayout()
{
    QFETCH(QString, code);
    QFETCH(int, number);
    const IniContents ini = readIni(shippedFile(QStringLiteral("Cryoledger_%1.ini").arg(code)));
    QVERIFY2(ini.problems.isEmpty(), problemsOf(ini));

    QCOMPARE(ini.value(QStringLiteral("Language"), QStringLiteral("Selected")), QString::number(number));
    for (int module = 1; module <= 6; ++module)
        QVERIFY2(!ini.value(QStringLiteral("ModuleCaption"), QString::number(module)).isEmpty(),
                 qPrintable(QStringLiteral("ModuleCaption %1").arg(module)));

    // A shipped database path would point every installation at the maker's folder.
    QVERIFY(!ini.hasSection(QStringLiteral("Database")));
    // Key names are lower-case after readIni, so "Path" or "PATH" is caught as well.
    for (auto it = ini.sections.cbegin(); it != ini.sections.cend(); ++it)
        QVERIFY2(!it.value().contains(QStringLiteral("path")), qPrintable(it.key()));

    for (const ModuleLayout &layout : moduleLayouts()) {
        const int n = layout.fields.size();
        const QHash<QString, QString> order = ini.section(layout.prefix + QStringLiteral("GridOrder_user"));
        const QHash<QString, QString> titles = ini.section(layout.prefix + QStringLiteral("GridOrder_user_title"));
        const QHash<QString, QString> visible = ini.section(layout.prefix + QStringLiteral("_col"));
        // Exact key sets: a missing position or one past the last column fails, and so does a key
        // such as "01".
        QCOMPARE(keySet(order), positionKeys(n));
        QCOMPARE(keySet(titles), positionKeys(n));
        QCOMPARE(keySet(visible), positionKeys(n));

        // Sorting both sides checks that each field appears exactly once in any positions. The
        // values are not lower-cased, so a field name must match its case in moduleLayouts.
        QStringList stored = order.values();
        QStringList expected = layout.fields;
        stored.sort();
        expected.sort();
        QCOMPARE(stored, expected);

        QSet<QString> seenTitles;
        // Every position 0 to n-1 is checked; the keys are known to be exactly these after the
        // comparisons above.
        for (int i = 0; i < n; ++i) {
            const QString title = titles.value(QString::number(i));
            QVERIFY2(!title.isEmpty(), qPrintable(layout.prefix + QStringLiteral(" title %1").arg(i)));
            // Renaming a column rewrites every label equal to its old title.
            QVERIFY2(!seenTitles.contains(title), qPrintable(layout.prefix + QStringLiteral(": two columns titled ") + title));
            seenTitles.insert(title);
            // "1" marks the column shown; no other value is accepted, including "true".
            QCOMPARE(visible.value(QString::number(i)), QStringLiteral("1"));
        }
    }
}

// Every numbered label in a module's text section either has no field in the layout and then no
// text, or names a grid field. A label with a field must end in ":", and without the colon and
// surrounding spaces it must equal the title of that field's column. The column is found by
// reverse lookup in the order section; for Strain, key 16 names NAME, so if the order holds
// 1=NAME, the label must be the title at position 1 followed by ":".
void TestShippedFiles::fieldTitlesFollowColumnTitles()
{
    QFETCH(QString, code);
    const IniContents english = readIni(shippedFile(QStringLiteral("Cryoledger_en.ini")));
    const IniContents ini = readIni(shippedFile(QStringLiteral("Cryoledger_%1.ini").arg(code)));
    QVERIFY2(english.problems.isEmpty(), problemsOf(english));
    QVERIFY2(ini.problems.isEmpty(), problemsOf(ini));

    for (const ModuleLayout &layout : moduleLayouts()) {
        const QHash<QString, QString> labels = ini.section(layout.textSection);
        const QHash<QString, QString> order = ini.section(layout.prefix + QStringLiteral("GridOrder_user"));
        const QHash<QString, QString> titles = ini.section(layout.prefix + QStringLiteral("GridOrder_user_title"));

        const QSet<QString> englishKeys = keySet(english.section(layout.textSection));
        // The English file sets the keys every language's text section must have; extra keys are
        // allowed here but checked by the loop below.
        QVERIFY2((englishKeys - keySet(labels)).isEmpty(), qPrintable(layout.textSection));

        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            bool isNumber = false;
            // A key that is not a number fails at once, and toInt gives 0 in that case, so the
            // rest of that entry is not relied on.
            const int key = it.key().toInt(&isNumber);
            const QString where = layout.textSection + QLatin1Char(' ') + it.key() + QStringLiteral(": ") + it.value();
            QVERIFY2(isNumber, qPrintable(where));
            if (!layout.labels.contains(key)) {
                QVERIFY2(it.value().isEmpty(), qPrintable(QStringLiteral("unused key with a text, ") + where));
                continue;
            }
            QVERIFY2(it.value().endsWith(QLatin1Char(':')), qPrintable(where));
            const QString field = layout.labels.value(key);
            // QHash::key gives the position whose value is this field, or an empty string when no
            // position holds it.
            const QString position = order.key(field);
            QVERIFY2(!position.isEmpty(), qPrintable(field + QStringLiteral(" is no grid column")));
            // French sets a no-break space before the colon, as its texts do.
            if (code == QLatin1String("fr"))
                QVERIFY2(it.value().endsWith(QStringLiteral("\u00a0:")), qPrintable(where));
            // chopped(1) drops the colon, and trimmed() then removes the space before it,
            // including the French no-break space, which Qt counts as white space.
            QVERIFY2(it.value().chopped(1).trimmed() == titles.value(position),
                     qPrintable(where + QStringLiteral(" but the column is titled ") + titles.value(position)));
        }
        // The reverse direction: a label the layout expects must exist even if it has no text.
        for (auto it = layout.labels.cbegin(); it != layout.labels.cend(); ++it)
            QVERIFY2(labels.contains(QString::number(it.key())),
                     qPrintable(layout.textSection + QStringLiteral(" lacks key %1").arg(it.key())));
    }
}

// The shipped defaults select language Type 1, English, and the Windows theme style.
void TestShippedFiles::selectionFiles()
{
    const IniContents language = readIni(shippedFile(QStringLiteral("Language.ini")));
    const IniContents theme = readIni(shippedFile(QStringLiteral("Theme.ini")));
    QVERIFY2(language.problems.isEmpty(), problemsOf(language));
    QVERIFY2(theme.problems.isEmpty(), problemsOf(theme));
    QCOMPARE(language.value(QStringLiteral("Language"), QStringLiteral("Type")), QStringLiteral("1"));
    QCOMPARE(theme.value(QStringLiteral("Theme"), QStringLiteral("Style")), QStringLiteral("Windows"));
}

// Every ":", "?", "!" or ";" after the first character of a French text must follow a no-break
// space (U+00A0) or a narrow no-break space (U+202F). The Babel texts and each module's field
// labels are checked.
void TestShippedFiles::frenchSpacing()
{
    // A plain space lets the mark wrap alone onto the next line; none at all is
    // not French. Field labels end in a colon too.
    const IniContents texts = readIni(shippedFile(QStringLiteral("Babel_fr.ini")));
    // Problems found while reading are not checked here; a missing file gives no values, and the
    // size check below catches that.
    const IniContents settings = readIni(shippedFile(QStringLiteral("Cryoledger_fr.ini")));
    QStringList values = texts.section(QStringLiteral("LanguageText")).values();
    for (const ModuleLayout &layout : moduleLayouts())
        values += settings.section(layout.textSection).values();
    // Guards against passing with nothing to check when a file is missing or a section name is
    // wrong.
    QVERIFY(values.size() > 100);
    for (const QString &value : values) {
        // Starting at 1 means a mark as the first character is not checked, since nothing comes
        // before it.
        for (int i = 1; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c != QLatin1Char(':') && c != QLatin1Char('?') && c != QLatin1Char('!') && c != QLatin1Char(';'))
                continue;
            // Only the character right before the mark counts, so "%1:" fails as written, as do a
            // plain space and no space at all.
            const QChar before = value.at(i - 1);
            // "%1:" and the like stand for a label that is given its own space.
            QVERIFY2(before == QChar(0x00a0) || before == QChar(0x202f), qPrintable(value));
        }
    }
}

// A test without a GUI: files are parsed and compared, and no window is created.
QTEST_GUILESS_MAIN(TestShippedFiles)
#include "tst_shippedfiles.moc"
