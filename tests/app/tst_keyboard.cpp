/*
 * A Qt Test suite that drives the program's windows by keyboard and reads them through the
 * accessibility interfaces. Before the application exists, a constructor function points the
 * offscreen platform at one 1366x768 screen. TestKeyboard opens a database fixture and an app
 * context on first use and shares them across the simpler tests, while the walk-style tests each
 * build their own ProgramFixture. The helpers send keys to wherever focus is, run steps from
 * inside modal loops by polling with timers, and walk accessible trees for unnamed controls. A
 * Watchdog closes a stuck popup or modal dialog so that a failing step ends the test instead of
 * hanging it.
 */
#include "DbFixture.h"
#include "ProgramFixture.h"
#include "ScriptedUi.h"

#include "app/widgets/TFm.h"
#include "base/AppSettings.h"
#include "base/IniFile.h"
#include "base/widgets/AccessibleNames.h"
#include "base/widgets/Mnemonics.h"
#include "base/widgets/Themes.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchController.h"
#include "browse/widgets/SearchNotice.h"
#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "context/widgets/NetworkDbForm.h"
#include "records/FormCatalog.h"
#include "base/widgets/PakComp.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"
#include "records/widgets/RecordForms.h"
#include "reports/ReportDocument.h"
#include "reports/widgets/ReportPreview.h"
#include "update/widgets/AboutForm.h"
#include "update/widgets/WelcomeForm.h"
#include "users/widgets/LoginForm.h"
#include "users/widgets/UserForms.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A laptop's screen, the smallest the program is made for.
void useSmallScreen()
{
    // Static, so the directory and the JSON file inside it last for the whole process; a local
    // directory would be deleted on return, before the platform plugin reads the file.
    static QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // The offscreen plugin reads its screen layout from the configfile option, and this variable
    // only counts if it is set before the QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
}
// Runs useSmallScreen during static initialisation, which is before QTEST_MAIN creates the
// application, so every test sees the laptop-sized screen.
Q_CONSTRUCTOR_FUNCTION(useSmallScreen)

void showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    // A failure here is recorded, but QVERIFY only returns from this helper; the calling test goes
    // on running.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Looks at every descendant push button, not only the direct children, and counts only those that
// are default and visible relative to the dialog.
QPushButton *defaultButton(QWidget *dialog)
{
    QPushButton *found = nullptr;
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->isDefault() && b->isVisibleTo(dialog)) {
            if (found)
                return nullptr;   // two defaults: none is
            found = b;
        }
    // Returns nullptr both when there is no default and when there are two, so a non-null result
    // means there is exactly one.
    return found;
}

QString describe(QWidget *w)
{
    if (!w)
        return QStringLiteral("<none>");
    // Uses the object name when there is one, else the class name, so failure messages still
    // identify widgets that have no name.
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The accessible descendants of iface that a person operates, unnamed.
void collectUnnamed(QAccessibleInterface *iface, QStringList &out, int depth = 0)
{
    // The depth limit of 40 caps the recursion, and a null interface from child() ends that
    // branch.
    if (!iface || depth > 40)
        return;
    // An invisible node is skipped together with all of its children.
    if (iface->state().invisible)
        return;
    // Only roles a person operates are checked; labels, groups and other roles pass, but their
    // children are still visited below.
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
    case QAccessible::PageTab:
        // The name is trimmed, so a name made only of spaces also counts as missing.
        if (iface->text(QAccessible::Name).trimmed().isEmpty()) {
            QObject *o = iface->object();
            // Each entry gives the object name, class and numeric role; when there is no backing
            // QObject, the first two are empty strings.
            out << QStringLiteral("%1 (%2, role %3)")
                       .arg(o ? o->objectName() : QString(), o ? QString::fromLatin1(o->metaObject()->className())
                                                               : QString())
                       .arg(int(iface->role()));
        }
        break;
    default:
        break;
    }
    // A grid's or list's cells carry their values; the view is what is named.
    if (iface->role() == QAccessible::Table || iface->role() == QAccessible::List || iface->role() == QAccessible::Tree)
        return;
    // Recurses one level deeper for each child, down to the depth limit.
    for (int i = 0; i < iface->childCount(); ++i)
        collectUnnamed(iface->child(i), out, depth + 1);
}

// Makes page the one shown in every page control that holds it.
void bringUp(QWidget *page)
{
    // Climbs from page to the top. At each level where the parent is a QStackedWidget it makes the
    // child on that path current, so a page inside nested stacks gets every enclosing stack
    // switched to it.
    for (QWidget *w = page; w->parentWidget(); w = w->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            stack->setCurrentWidget(w);
}

// Runs step on the widget find() names, from inside whatever modal loop
// shows it, as soon as it is there.
void whenThere(const std::function<QWidget *()> &find, const std::function<void(QWidget *)> &step)
{
    // Made on the heap without a parent, so it outlives this call and keeps firing inside whatever
    // nested event loop a later blocking call enters.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // find and step are captured by value, because the std::function references passed in may be
    // gone by the time the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, find, step] {
        // find returns nullptr until the widget exists, so the timer just polls again 10 ms later.
        if (QWidget *w = find()) {
            // Stops before running step, so the timer cannot fire again while step itself opens a
            // menu or dialog and enters another event loop; deleteLater frees the timer once
            // control gets back to an event loop.
            timer->stop();
            timer->deleteLater();
            step(w);
        }
    });
    timer->start();
}

// Keys go where a person's keys go: to the focused control, else to the active window.
QWidget *keyTarget()
{
    // With no focus widget, keys go to the active window, which is the same fallback a real key
    // press gets.
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : QApplication::activeWindow();
}
void typeInto(const QString &text)
{
    // keyClicks sends a press and a release for each character of text to the current target.
    QTest::keyClicks(keyTarget(), text);
}
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(keyTarget(), Qt::Key(key), modifiers);
}
// Tab until the focus is in target; false when Tab never gets there.
bool tabTo(QWidget *target)
{
    // Checks before each press, so a target that already holds focus returns true without any Tab.
    // A null target returns false at once, and the loop gives up after 60 presses.
    for (int i = 0; target && i < 60; ++i) {
        QWidget *focus = QApplication::focusWidget();
        // The ancestor test lets a compound control pass when focus sits in a child of it, for
        // example a combo box's line edit.
        if (focus && (focus == target || target->isAncestorOf(focus)))
            return true;
        press(Qt::Key_Tab);
    }
    return false;
}

// Closes whatever menu or dialog a step of a walk left open, so a failed
// step ends the test instead of holding it in a modal loop.
class Watchdog
{
public:
    // QTimer repeats, so the check runs every 15 seconds for as long as the Watchdog lives.
    Watchdog()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            // A popup is closed before any modal, because an open menu sits above the dialog;
            // closing either one ends the exec loop that is blocking the test.
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            else if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        m_timer.start(15000);
    }

private:
    // A member, so destroying the Watchdog at the end of its scope block stops the timer once the
    // blocking key press has returned.
    QTimer m_timer;
};

} // namespace

// The keyboard and assistive technology: default buttons, Escape, tab order,
// accessible names, menu access keys and shortcuts, and the search notice.
class TestKeyboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> m_db;
    // Created together with m_db on the first call to app(); tests that build a ProgramFixture do
    // not use it.
    std::unique_ptr<AppContext> m_app;
    ScriptedUi m_ui;

    // The first call opens the fixture database and then an app context on it. Later calls return
    // that same context until cleanupTestCase.
    AppContext &app()
    {
        if (!m_app) {
            m_db = std::make_unique<DbFixture>();
            m_db->open();
            m_app = m_db->openApp();
        }
        return *m_app;
    }

    using Maker = std::function<std::unique_ptr<QDialog>(AppContext &, UserInterface &)>;

private slots:
    void initTestCase()
    {
        // Runs once, before any test function makes a widget.
        AccessibleNames::install();
        // The Windows theme is the baseline: welcomeReturnKeepsTheLook switches away from it and
        // then puts it back.
        Themes::apply(QStringLiteral("Windows"));
    }
    void cleanupTestCase()
    {
        // The context is released before the fixture it was opened from.
        m_app.reset();
        m_db.reset();
    }

    // Every dialog: one visible default button, Return presses it from the
    // first field, Escape cancels, and the buttons stand together, each wide
    // enough for its caption.
    void dialogKeys_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<bool>("returnAccepts");   // false: the default button closes without a choice
        // Counts from 0 through FormKind::Antibiotic as an int and makes a new row and an edit row
        // for each kind. If Antibiotic were 5, that would be 12 rows, named from each form's
        // newClass.
        for (int k = 0; k <= int(FormKind::Antibiotic); ++k)
            for (bool edit : {false, true})
                QTest::addRow("%s %s", FormCatalog::form(FormKind(k)).newClass, edit ? "edit" : "new")
                    << Maker([k, edit](AppContext &a, UserInterface &ui) -> std::unique_ptr<QDialog> {
                           return makeRecordDialog(FormKind(k), edit, a, ui);
                       })
                    << true;
        QTest::newRow("sign-in") << Maker([](AppContext &a, UserInterface &ui) -> std::unique_ptr<QDialog> {
            return std::make_unique<TLoginForm>(a, ui);
        }) << true;
        QTest::newRow("first administrator")
            << Maker([](AppContext &a, UserInterface &ui) -> std::unique_ptr<QDialog> {
                   auto form = std::make_unique<TLoginForm>(a, ui);
                   form->prepare();   // an empty account table: the first-administrator mode
                   return form;
               })
            << true;
        QTest::newRow("new account") << Maker([](AppContext &a, UserInterface &ui) -> std::unique_ptr<QDialog> {
            auto form = std::make_unique<TNewUserForm>(a, ui);
            // The new-account form is made with a user name already typed in.
            form->UserNameEdit->setText(QStringLiteral("lab"));
            return form;
        }) << true;
        QTest::newRow("network database") << Maker([](AppContext &a, UserInterface &ui) -> std::unique_ptr<QDialog> {
            return std::make_unique<TNetworkdbForm>(a, ui);
        }) << true;
        QTest::newRow("about") << Maker([](AppContext &a, UserInterface &ui) -> std::unique_ptr<QDialog> {
            return std::make_unique<TAboutForm>(a, ui);
        }) << true;
        QTest::newRow("welcome") << Maker([](AppContext &a, UserInterface &ui) -> std::unique_ptr<QDialog> {
            return std::make_unique<TWelcomeForm>(a, ui);
        }) << false;
    }
    void dialogKeys()
    {
        QFETCH(Maker, make);
        QFETCH(bool, returnAccepts);
        // Each row's maker builds a fresh dialog on the shared context.
        std::unique_ptr<QDialog> dialog = make(app(), m_ui);
        showActive(dialog.get());
        QPushButton *def = defaultButton(dialog.get());
        QVERIFY2(def, "no single default button");
        QVERIFY(!def->text().isEmpty());

        // Return from wherever the focus starts presses the default button.
        QSignalSpy pressed(def, &QAbstractButton::clicked);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && dialog->isAncestorOf(focus), qPrintable(describe(focus)));
        // Line edits and combo boxes leave Return to the dialog, which presses its default. If
        // focus sits on some other autoDefault push button, Return would press that button
        // instead, so such a focus must be the default itself.
        if (!qobject_cast<QLineEdit *>(focus) && !qobject_cast<QComboBox *>(focus)) {
            // A button may hold the focus; Return then belongs to the default.
            QVERIFY2(focus == def || !qobject_cast<QPushButton *>(focus)
                         || !static_cast<QPushButton *>(focus)->autoDefault(),
                     qPrintable(describe(focus)));
        }
        // Return goes to the focused widget, as a person's key would.
        QTest::keyClick(focus, Qt::Key_Return);
        // Exactly one click: the default was pressed, and only once.
        QCOMPARE(pressed.count(), 1);
        Q_UNUSED(returnAccepts);

        // Escape closes without a choice.
        std::unique_ptr<QDialog> again = make(app(), m_ui);
        showActive(again.get());
        QSignalSpy done(again.get(), &QDialog::finished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(done.count(), 1);
        // finished carries the result code; first().first() is the first argument of the first
        // emission.
        QCOMPARE(done.first().first().toInt(), int(QDialog::Rejected));
        QVERIFY(!again->isVisible());

        // The closing buttons stand together, as the platform orders them, each whole.
        QList<QPushButton *> closing;
        // Reads the first dialog, which still exists after Return hid it; only buttons inside a
        // QDialogButtonBox count as closing buttons.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (qobject_cast<QDialogButtonBox *>(b->parentWidget()))
                closing << b;
        QVERIFY(!closing.isEmpty());
        for (QPushButton *b : closing) {
            // All closing buttons must share one button box.
            QCOMPARE(b->parentWidget(), closing.first()->parentWidget());
            // Leaves at least 8 pixels beyond the caption's advance; a caption measuring 60 px
            // needs a button at least 68 px wide.
            QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()) + 8, qPrintable(b->text()));
        }
    }

    // Return in the welcome window keeps the look in force and stores
    // nothing; only a deliberate press of a picture chooses one.
    void welcomeReturnKeepsTheLook()
    {
        // Starts from a theme other than the baseline, so that any change made by Return would
        // show.
        Themes::apply(QStringLiteral("Aqua Light Slate"));
        TWelcomeForm welcome(app(), m_ui);
        QSignalSpy chosen(&welcome, &TWelcomeForm::themeChosen);
        showActive(&welcome);
        QCOMPARE(QApplication::focusWidget(), welcome.KeepButton);
        // The picture buttons carry translated captions, and those captions also serve as their
        // accessible names.
        QCOMPARE(welcome.Image3->text(), app().L(QStringLiteral("Theme_dark")));
        QCOMPARE(welcome.Image2->text(), app().L(QStringLiteral("Theme_light")));
        QCOMPARE(welcome.Image3->accessibleName(), welcome.Image3->text());

        // Even with a picture focused, as Tab leaves it.
        welcome.Image3->setFocus();
        // Return with a picture focused must not pick it; the window closes, keeps the current
        // theme, and themeChosen is not emitted.
        QTest::keyClick(welcome.Image3, Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(Themes::current(), QStringLiteral("Aqua Light Slate"));
        QVERIFY(!welcome.isVisible());

        // A new window, because the first one closed on Return.
        TWelcomeForm second(app(), m_ui);
        QSignalSpy chosenAgain(&second, &TWelcomeForm::themeChosen);
        showActive(&second);
        second.Image3->setFocus();
        // Space presses the focused picture button; that is the deliberate choice, so it emits one
        // themeChosen, naming the theme tied to Image3.
        QTest::keyClick(second.Image3, Qt::Key_Space);
        QCOMPARE(chosenAgain.count(), 1);
        QCOMPARE(chosenAgain.first().first().toString(), QStringLiteral("Carbon"));
        // Puts back the baseline theme for the tests that follow.
        Themes::apply(QStringLiteral("Windows"));
    }

    // Tab goes down the left column, down the right one, then across the
    // wide rows and to the buttons, reaching "+" and ".." beside their fields.
    void recordDialogTabOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("edit");
        // Same rows as dialogKeys_data: every kind from 0 through Antibiotic, new and edit.
        for (int k = 0; k <= int(FormKind::Antibiotic); ++k)
            for (bool edit : {false, true})
                QTest::addRow("%s %s", FormCatalog::form(FormKind(k)).newClass, edit ? "edit" : "new") << k << edit;
    }
    void recordDialogTabOrder()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        std::unique_ptr<TNewFm> dialog = makeRecordDialog(FormKind(kind), edit, app(), m_ui);
        // Only some forms have this button; it is enabled here because a disabled button is left
        // out of the Tab chain.
        if (dialog->AddPlasmidButton)
            dialog->AddPlasmidButton->setEnabled(true);   // as once a plasmid is picked
        showActive(dialog.get());

        // Where each field's row lies: its column, then the wide rows.
        const FormDesc &form = dialog->form();
        // Sorts a widget into a band: 0 for left-column fields, 1 for right-column, 2 for wide
        // rows, 3 for everything else. A field counts when it is the widget or an ancestor of it;
        // besides that, the "+" button goes with the plasmid picker, Button1 with a file-button
        // field, and DateEdit with the date picker. The first match in form order wins.
        auto band = [&](QWidget *w) {
            for (const FormField &f : form.fields) {
                QWidget *field = dialog->findChild<QWidget *>(QLatin1String(f.objectName));
                const bool own = field == w || (field && field->isAncestorOf(w))
                                 || (w == dialog->AddPlasmidButton && f.kind == FieldKind::PlasmidPicker)
                                 || (w == dialog->Button1 && f.fileButton)
                                 || (w->objectName() == QLatin1String("DateEdit") && f.kind == FieldKind::DatePicker);
                if (own)
                    return f.place == FieldPlace::Left ? 0 : f.place == FieldPlace::Right ? 1 : 2;
            }
            return 3;   // the closing buttons
        };
        QList<QWidget *> visited;
        QWidget *first = QApplication::focusWidget();
        QVERIFY(first);
        QWidget *w = first;
        // Starts at the dialog's initial focus and presses Tab on whatever holds focus. It stops
        // when focus comes back to the start, disappears, or 60 stops have been recorded.
        do {
            // A date box takes Tab from section to section first.
            if (visited.isEmpty() || visited.last() != w)
                visited << w;
            QTest::keyClick(w, Qt::Key_Tab);
            w = QApplication::focusWidget();
        } while (w && w != first && visited.size() < 60);

        QList<QWidget *> expected = visited;
        // stable_sort orders by band first. Within a field band, widgets not on the same row go
        // top to bottom; widgets on one row, and all closing buttons, go left to right.
        std::stable_sort(expected.begin(), expected.end(), [&](QWidget *a, QWidget *b) {
            const QPoint pa = a->mapTo(dialog.get(), QPoint(0, 0)), pb = b->mapTo(dialog.get(), QPoint(0, 0));
            const int ba = band(a), bb = band(b);
            if (ba != bb)
                return ba < bb;
            // Two widgets share a row when each one's top lies above the other's vertical middle.
            // With a at y 100 and height 20, and b at y 105 and height 30: 110 >= 105 and 120 >=
            // 100, so they share a row and are ordered by x.
            const bool sameRow = pa.y() + a->height() / 2 >= pb.y() && pb.y() + b->height() / 2 >= pa.y();
            if (ba != 3 && !sameRow)
                return pa.y() < pb.y();
            return pa.x() < pb.x();
        });
        // Begin where the dialog puts the focus.
        const int start = expected.indexOf(first);
        QVERIFY(start >= 0);
        // Rotates the list to start at the initial focus: [A, B, C, D] with first C becomes [C, D,
        // A, B], matching where the Tab walk began.
        expected = expected.mid(start) + expected.mid(0, start);
        auto names = [](const QList<QWidget *> &list) {
            QStringList out;
            for (QWidget *x : list)
                out << describe(x);
            return out.join(QLatin1Char(' '));
        };
        // Compares joined names instead of pointers, so a failure prints both orders in a readable
        // form.
        QCOMPARE(names(visited), names(expected));

        // Every control reached once: the fields, "+", "..", the two buttons.
        const int controls =
            int(form.fields.size()) + (dialog->AddPlasmidButton ? 1 : 0) + (dialog->Button1 ? 1 : 0) + 2;
        QVERIFY2(visited.size() == controls, qPrintable(names(visited)));
    }

    // The main window and a record dialog as assistive technology reads them:
    // no control without a name, combo boxes by their labels, the print
    // buttons' arrows and the small buttons described.
    void namedControls()
    {
        // A bare main window without a fixture; 1300x740 fits inside the 1366x768 test screen.
        TFm window;
        window.resize(1300, 740);
        window.show();
        // For each module, checks the module page and then the page holding its custom list; the
        // failure message names each unnamed control.
        for (Module m : ModuleCatalog::allModules) {
            QStringList unnamed;
            window.showModulePage(m);
            collectUnnamed(QAccessible::queryAccessibleInterface(&window), unnamed);
            window.showPage(window.customPage(m)->parentWidget());
            collectUnnamed(QAccessible::queryAccessibleInterface(&window), unnamed);
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        }
        window.showPage(window.speciesList().page);
        QStringList unnamed;
        collectUnnamed(QAccessible::queryAccessibleInterface(&window), unnamed);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));

        // The split button's arrow is its menu.
        auto *print = qobject_cast<QToolButton *>(window.modulePage(Module::Strain)->commandButton(ModulePage::Command::Print));
        // Child 0 of the tool button's accessible interface is the split button's arrow part, and
        // it must be named "Print".
        QAccessibleInterface *arrow = QAccessible::queryAccessibleInterface(print)->child(0);
        QVERIFY(arrow);
        QCOMPARE(arrow->text(QAccessible::Name), QStringLiteral("Print"));
        // The search drop-downs and the text boxes inside them.
        for (QComboBox *box : {window.searchBar().target, window.searchBar().column}) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
            QVERIFY(!iface->text(QAccessible::Name).isEmpty());
            QVERIFY(iface->text(QAccessible::Name) != box->currentText());
            QCOMPARE(box->lineEdit()->accessibleName(), iface->text(QAccessible::Name));
        }

        std::unique_ptr<TNewFm> dialog = makeRecordDialog(FormKind::Strain, false, app(), m_ui);
        dialog->show();
        unnamed.clear();
        collectUnnamed(QAccessible::queryAccessibleInterface(dialog.get()), unnamed);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        TCodedComboBox *species = dialog->picker(QStringLiteral("SPECIESIDCB"));
        // Adds an item with key 0 and selects it, so the accessible value can be compared with a
        // known text while the name stays the label's text.
        species->CodedItems()->Add(0, QStringLiteral("(no species)"));
        species->SetKeyValue(0);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(species);
        QCOMPARE(iface->text(QAccessible::Name), dialog->findChild<QLabel *>(QStringLiteral("SPECIESIDCBLabel"))->text());
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("(no species)"));
        // Both small buttons exist on the strain dialog. Each needs a tooltip, a description, and
        // a name that is not just its caption.
        for (QPushButton *small : {dialog->AddPlasmidButton, dialog->Button1}) {
            QVERIFY(!small->toolTip().isEmpty());
            QVERIFY(!small->accessibleDescription().isEmpty());
            QVERIFY(small->accessibleName() != small->text());
        }
    }

    // Every window as assistive technology reads it: each page of the main
    // window (settings pages and the import wizard's steps included), every
    // record dialog, the sign-in window, the preview and the small dialogs.
    // A control a person operates (button, box, grid, list, tab) that has no
    // name and no text of its own fails.
    void accessibilityTreeOfEveryWindow()
    {
        // A full program signed in as admin, with one strain row so that the strain grid is not
        // empty.
        ProgramFixture fx;
        fx.addAccount(QStringLiteral("admin"), 0);
        fx.sql(QStringLiteral("insert into strains (id, strainno, name) values (1, 1, 'named')"));
        QVERIFY(fx.start(QStringLiteral("admin")));
        TFm &w = fx.program().window();
        AppContext &a = fx.program().app();
        QStringList unnamed;
        // processEvents lets pending show and layout work finish before the tree is read; each
        // finding is prefixed with where it was found.
        auto walk = [&unnamed](QWidget *window, const QString &where) {
            QCoreApplication::processEvents();
            QStringList found;
            collectUnnamed(QAccessible::queryAccessibleInterface(window), found);
            for (const QString &f : found)
                unnamed << where + QStringLiteral(": ") + f;
        };

        int pages = 0;
        // Every stacked widget in the window, every page of each, brought to the front through all
        // enclosing stacks, then the whole window walked.
        for (QStackedWidget *stack : w.findChildren<QStackedWidget *>()) {
            for (int i = 0; i < stack->count(); ++i) {
                bringUp(stack->widget(i));
                walk(&w, stack->objectName() + QLatin1Char('/') + stack->widget(i)->objectName());
                ++pages;
            }
        }
        // More than 20 pages must have been reached, so the check cannot pass by visiting almost
        // nothing.
        QVERIFY(pages > 20);

        // Pairs each label with the window it owns; the record dialogs cover every kind, new and
        // edit.
        std::vector<std::pair<QString, std::unique_ptr<QWidget>>> windows;
        for (int k = 0; k <= int(FormKind::Antibiotic); ++k)
            for (bool edit : {false, true})
                windows.emplace_back(QString::fromLatin1(FormCatalog::form(FormKind(k)).newClass)
                                         + (edit ? QStringLiteral(" edit") : QString()),
                                     makeRecordDialog(FormKind(k), edit, a, fx.ui()));
        auto login = std::make_unique<TLoginForm>(a, fx.ui());
        login->prepare();
        windows.emplace_back(QStringLiteral("sign-in"), std::move(login));
        windows.emplace_back(QStringLiteral("new account"), std::make_unique<TNewUserForm>(a, fx.ui()));
        windows.emplace_back(QStringLiteral("network database"), std::make_unique<TNetworkdbForm>(a, fx.ui()));
        windows.emplace_back(QStringLiteral("about"), std::make_unique<TAboutForm>(a, fx.ui()));
        windows.emplace_back(QStringLiteral("welcome"), std::make_unique<TWelcomeForm>(a, fx.ui()));
        // A blank document with a page size set, enough for the preview to open.
        ReportDocument doc;
        doc.pageWidth = 210;
        doc.pageHeight = 297;
        windows.emplace_back(QStringLiteral("preview"), std::make_unique<ReportPreview>(doc, a, fx.ui()));
        // Each window is shown only while it is walked, so the windows never overlap.
        for (auto &[where, window] : windows) {
            window->show();
            walk(window.get(), where);
            window->hide();
        }
        for (const QString &u : unnamed)
            qInfo("unnamed: %s", qPrintable(u));   // the whole list, past the failure message's length
        // The failure message gives only the count; the names are in the qInfo lines above.
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("%1 unnamed controls").arg(unnamed.size())));
    }

    // The common work by keys alone: sign in, a new strain typed and saved
    // with Return, the strain found by the search, the overview report
    // previewed from the print key and closed with Escape.
    void keyboardOnlyWalk()
    {
        ProgramFixture fx;
        fx.addAccount(QStringLiteral("admin"), 0, QStringLiteral("secret"));
        // The sign-in callback types the user name where focus starts, tabs to the password field,
        // and presses Return; it returns whether the form finished the sign-in.
        const bool signedIn = fx.signIn([](TLoginForm &form) {
            showActive(&form);
            typeInto(QStringLiteral("admin"));
            if (!tabTo(form.UserPasswordEdit))
                return false;
            typeInto(QStringLiteral("secret"));
            press(Qt::Key_Return);
            return form.loginCompleted();
        });
        QVERIFY(signedIn);
        fx.show();
        Program &program = fx.program();
        TFm &w = program.window();
        showActive(&w);
        QTableView *grid = w.modulePage(Module::Strain)->grid();
        const int before = grid->model()->rowCount();

        bool saved = false;
        // Scheduled before Ctrl+N because the new-record dialog runs modally: the press does not
        // return until the dialog closes, so these steps must run from the timer inside that loop.
        whenThere([] { return qobject_cast<TNewFm *>(QApplication::activeModalWidget()); }, [&](QWidget *dialog) {
            showActive(dialog);   // as the window manager does
            // A QVERIFY here returns only from the step lambda; saved then stays false, and the
            // check after the press fails the test.
            QVERIFY(tabTo(dialog->findChild<QWidget *>(QStringLiteral("STRAINNAMEEDIT"))));
            typeInto(QStringLiteral("walked by keys"));
            QVERIFY(tabTo(dialog->findChild<QWidget *>(QStringLiteral("GENOTYPE"))));
            typeInto(QStringLiteral("MATa ura3-52"));
            press(Qt::Key_Return);
            // True only when Return saved and closed the dialog.
            saved = !dialog->isVisible();
        });
        {
            // Guards only the blocking press; it stops when the block ends.
            Watchdog watchdog;
            press(Qt::Key_N, Qt::ControlModifier);
        }
        QVERIFY(saved);
        showActive(&w);   // the window manager gives the window back its keys
        // QTRY_COMPARE polls until the grid shows the new row or the default timeout runs out.
        QTRY_COMPARE(grid->model()->rowCount(), before + 1);
        bool shown = false;
        // match starts at row 0 and scans down each column for the exact text, stopping at the
        // first hit.
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            shown = shown || !grid->model()->match(grid->model()->index(0, c), Qt::DisplayRole,
                                                   QStringLiteral("walked by keys"), 1, Qt::MatchExactly).isEmpty();
        QVERIFY(shown);

        // Written straight into the database, so only F5's refresh can bring the row into the
        // grid.
        fx.sql(QStringLiteral("insert into strains (id, strainno, name) values (900, 900, 'another')"));
        press(Qt::Key_F5);
        QTRY_COMPARE(grid->model()->rowCount(), before + 2);
        // Ctrl+F must put focus in the search box; typing and Return then filter the grid down to
        // the one walked-in strain and show the search notice.
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w.searchBar().edit);
        typeInto(QStringLiteral("walked"));
        press(Qt::Key_Return);
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        QVERIFY(w.modulePage(Module::Strain)->searchNotice()->isVisible());

        QString previewTitle;
        // A menu takes the keys itself while it is open.
        whenThere([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }, [&](QWidget *menu) {
            QTest::keyClick(menu, Qt::Key_Down);   // "Overview report"
            QTest::keyClick(menu, Qt::Key_Right);
            // A second popup different from the first menu is taken to be the submenu opened by
            // Right.
            whenThere([menu] {
                QWidget *sub = QApplication::activePopupWidget();
                return sub != menu ? qobject_cast<QMenu *>(sub) : nullptr;
            }, [&](QWidget *sub) {
                // If the submenu opened with nothing selected, Down selects its first entry.
                if (!static_cast<QMenu *>(sub)->activeAction())
                    QTest::keyClick(sub, Qt::Key_Down);
                whenThere([] { return qobject_cast<ReportPreview *>(QApplication::activeModalWidget()); },
                          [&](QWidget *preview) {
                              showActive(preview);
                              previewTitle = preview->windowTitle();
                              QWidget *focus = QApplication::focusWidget();
                              // Escape goes to the preview's focused child when there is one
                              // inside it, else to the preview itself.
                              QTest::keyClick(focus && preview->isAncestorOf(focus) ? focus : preview, Qt::Key_Escape);
                          });
                QTest::keyClick(sub, Qt::Key_Return);   // the whole list
            });
        });
        {
            Watchdog watchdog;
            // Ctrl+Shift+P opens the print menu; the nested steps above run inside its loop.
            press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QTRY_VERIFY(!previewTitle.isEmpty());
        // The title is the translated overview-report format filled with the strain module's name.
        QCOMPARE(previewTitle, program.app().L(QStringLiteral("report_title_overview"))
                                   .arg(ModuleCatalog::moduleName(program.app().settings, Module::Strain)));
        // Every menu and dialog the walk opened must be closed again.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QApplication::activePopupWidget());
        fx.stop();
    }

    void mnemonicsChosen_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("first letters") << QStringList{"File", "Tools", "Open", "View", "Help"}
                                       << QStringList{"&File", "&Tools", "&Open", "&View", "&Help"};
        QTest::newRow("a word's first letter, then any")
            << QStringList{"Strain", "Species", "Storage list"}
            << QStringList{"&Strain", "S&pecies", "Storage &list"};
        // Existing marks are reserved first, so Save, though listed first, cannot take the S
        // claimed by "&Species" and gets a.
        QTest::newRow("a mark already there is kept") << QStringList{"Save", "&Species"}
                                                      << QStringList{"S&ave", "&Species"};
        // Case does not matter: exit takes e, so Export cannot use E and gets x.
        QTest::newRow("letter case does not count twice") << QStringList{"exit", "Export"}
                                                          << QStringList{"&exit", "E&xport"};
        // "&&" is a literal ampersand, not a mark; "R&&D" gets R, so Records falls back to e.
        QTest::newRow("a literal ampersand stays") << QStringList{"R&&D", "Records"}
                                                   << QStringList{"&R&&D", "R&ecords"};
        // After "ab" takes a and "ba" takes b, the second "ab" has no letter left and stays
        // unmarked.
        QTest::newRow("no letter left") << QStringList{"ab", "ba", "ab"} << QStringList{"&ab", "&ba", "ab"};
        QTest::newRow("accented letters") << QStringList{"Éditer", "Écrire"} << QStringList{"&Éditer", "É&crire"};
    }
    void mnemonicsChosen()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, marked);
        // Besides the expected marks, the text with marks stripped must equal the caption with
        // marks stripped, so marking never changes the visible words.
        QCOMPARE(Mnemonics::choose(captions), marked);
        for (int i = 0; i < marked.size(); ++i)
            QCOMPARE(Mnemonics::plain(marked.at(i)), Mnemonics::plain(captions.at(i)));
    }

    // In German the menus get access keys from the German captions, each
    // letter once per menu, and keep them after the language changes.
    void menusHaveAccessKeys()
    {
        ProgramFixture fx;
        // Writes language type 5 before the program starts, so the menus are built in that
        // language from the start.
        IniFile(fx.folder().file(QStringLiteral("Language.ini")))
            .writeString(QStringLiteral("Language"), QStringLiteral("Type"), QStringLiteral("5"));
        fx.addAccount(QStringLiteral("admin"), 0);
        QVERIFY(fx.start(QStringLiteral("admin")));
        TFm &w = fx.program().window();
        // Skips separators and hidden actions. Every other action needs an "&" mark, and its key,
        // lowercased, may appear only once in the list.
        auto check = [](const QList<QAction *> &actions, const QString &where) {
            QSet<QChar> keys;
            for (QAction *a : actions) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                const QString text = a->text();
                // Finds the first "&" not followed by another "&".
                const int at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
                QVERIFY2(at >= 0, qPrintable(where + QStringLiteral(": ") + text));
                const QChar key = text.at(at + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(where + QStringLiteral(": ") + text));
                keys.insert(key);
            }
        };
        check(w.menuBar()->actions(), QStringLiteral("menu bar"));
        // The File menu's plain title must be the German word, which shows that the language took
        // effect.
        QVERIFY(Mnemonics::plain(w.named<QMenu>("FileMenu")->title()) == QStringLiteral("Datei"));
        // Each menu as it opens, its submenus after it, as a person reaches them.
        std::function<void(QMenu *)> open = [&](QMenu *menu) {
            emit menu->aboutToShow();
            check(menu->actions(), menu->objectName());
            for (QAction *a : menu->actions())
                if (a->menu())
                    open(a->menu());
        };
        // Starts only from menus whose parent is not a menu; submenus are reached through the
        // recursion.
        for (QMenu *menu : w.findChildren<QMenu *>())
            if (!qobject_cast<QMenu *>(menu->parentWidget()))
                open(menu);
    }

    // Enter on a grid row opens it for editing; Ctrl+N adds in the page in
    // view, Ctrl+F goes to the search box.
    void gridAndPageKeys()
    {
        ProgramFixture fx;
        fx.addAccount(QStringLiteral("admin"), 0);
        fx.sql(QStringLiteral("insert into oligo (id, oligono, name) values (1, 1, 'first')"));
        fx.sql(QStringLiteral("insert into oligo (id, oligono, name) values (2, 2, 'second')"));
        QVERIFY(fx.start(QStringLiteral("admin")));
        TFm &w = fx.program().window();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QStringList opened;
        // Replaces running the dialog. It records whether the dialog is new or edit, along with
        // its NAME value, and returns Rejected so nothing is saved.
        fx.program().records().setDialogRunner([&](TNewFm &dialog) {
            opened << QStringLiteral("%1 %2").arg(dialog.isEditDialog() ? "edit" : "new",
                                                  dialog.value(QStringLiteral("NAME")).toString());
            return int(QDialog::Rejected);
        });
        w.moduleButton(Module::Oligo)->click();
        QTableView *grid = w.modulePage(Module::Oligo)->grid();
        grid->setFocus();
        // Selects row 1, which the expected list shows to be the record "second".
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTest::keyClick(grid, Qt::Key_Return);
        // Keypad Enter must open the row just like Return.
        QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(opened, (QStringList{"edit second", "edit second"}));

        opened.clear();
        QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
        // A new dialog starts with an empty name, hence "new " with its trailing space.
        QCOMPARE(opened, QStringList{"new "});
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w.searchBar().edit);
        // Return in the search box searches; it opens no record.
        QTest::keyClick(w.searchBar().edit, Qt::Key_Return);
        // Still one entry: Return in the search box opened nothing.
        QVERIFY(opened.size() == 1);
    }

    // A search that finds nothing says so in the grid, the strip over the grid
    // names the search and the count, and one click shows every record again.
    void emptySearchResult()
    {
        ProgramFixture fx;
        fx.addAccount(QStringLiteral("admin"), 0);
        // Three plasmids, pUC1 to pUC3; the :id placeholder is bound once and used for both id and
        // number.
        for (int i = 1; i <= 3; ++i)
            fx.sql(QStringLiteral("insert into plasmid (id, plasmidno, name) values (:id, :id, :name)"),
                   {{"id", i}, {"name", QStringLiteral("pUC%1").arg(i)}});
        QVERIFY(fx.start(QStringLiteral("admin")));
        TFm &w = fx.program().window();
        AppContext &a = fx.program().app();
        w.moduleButton(Module::Plasmid)->click();
        ModulePage *page = w.modulePage(Module::Plasmid);
        SearchNotice *notice = page->searchNotice();
        QVERIFY(!notice->isVisible());

        // Sets the text and runs the search directly, then processes events so visibility changes
        // settle before they are checked.
        auto search = [&](const QString &text) {
            w.searchBar().edit->setText(text);
            fx.program().search().runSearch();
            QApplication::processEvents();
        };
        search(QStringLiteral("pUC2"));
        QVERIFY(notice->isVisible());
        QVERIFY(!notice->noMatchLabel()->isVisible());
        // One match: the status text bolds both the search term and the count 1.
        QVERIFY(notice->statusLabel()->text().contains(QStringLiteral("<b>pUC2</b>")));
        QVERIFY(notice->statusLabel()->text().contains(QStringLiteral("<b>1</b>")));

        search(QStringLiteral("no such plasmid"));
        QCOMPARE(page->grid()->model()->rowCount(), 0);
        QVERIFY(notice->isVisible());
        QVERIFY(notice->noMatchLabel()->isVisible());
        QCOMPARE(notice->noMatchLabel()->text(), a.L(QStringLiteral("No_records_match")));
        QVERIFY(notice->statusLabel()->text().contains(QStringLiteral("<b>0</b>")));
        // The translated text is HTML-escaped because the status label holds rich text.
        QVERIFY(notice->statusLabel()->text().contains(a.L(QStringLiteral("Records_shown")).toHtmlEscaped()));

        // Show all must bring back all three rows, hide the notice and the no-match text, and
        // clear the search box.
        notice->showAllButton()->click();
        QCOMPARE(page->grid()->model()->rowCount(), 3);
        QVERIFY(!notice->isVisible());
        QVERIFY(!notice->noMatchLabel()->isVisible());
        QVERIFY(w.searchBar().edit->text().isEmpty());
    }

    // The strain dialog's species picker starts on "no species", never on
    // "All Species"; the strain filter keeps "All Species". Saving it keeps
    // the strain without a species (key 0), as before.
    void speciesPickerOffersNoSpecies()
    {
        ProgramFixture fx;
        fx.addAccount(QStringLiteral("admin"), 0);
        fx.sql(QStringLiteral("insert into species (id, name) values (4, 'Yeast')"));
        QVERIFY(fx.start(QStringLiteral("admin")));
        TFm &w = fx.program().window();
        AppContext &a = fx.program().app();
        TCodedComboBox *filter = w.modulePage(Module::Strain)->speciesFilter();
        // The filter's first entry is made of two translated words joined by a space.
        QCOMPARE(filter->itemText(0), a.L(QStringLiteral("All")) + QLatin1Char(' ') + a.L(QStringLiteral("Species")));

        QStringList items;
        // Collects every entry of the dialog's species picker, names the record, and accepts, so a
        // real save happens.
        fx.program().records().setDialogRunner([&](TNewFm &dialog) {
            TCodedComboBox *species = dialog.picker(QStringLiteral("SPECIESIDCB"));
            for (int i = 0; i < species->count(); ++i)
                items << species->itemText(i);
            dialog.setValue(QStringLiteral("NAME"), QStringLiteral("no species yet"));
            return int(QDialog::Accepted);
        });
        w.modulePage(Module::Strain)->commandButton(ModulePage::Command::New)->click();
        // Exactly "no species" and then Yeast, with no "All" entry.
        QCOMPARE(items, (QStringList{a.L(QStringLiteral("No_species")), QStringLiteral("Yeast")}));
        SqlQuery q(a.DMod.SQLConnection);
        q.setSql(QStringLiteral("select speciesid from strains where name = 'no species yet'"));
        // The saved strain's species key is 0.
        QCOMPARE(q.scalar().toInt(), 0);
    }

    // On a laptop's screen the preview's toolbar holds every command in every
    // language: the width its contents ask for fits the window, and nothing
    // waits behind the overflow arrow.
    void previewToolBarFitsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        // Types "1" to "5" index LanguageCodes from zero, so type "3" gives the row name
        // LanguageCodes[2].
        for (const char *type : {"1", "2", "3", "4", "5"})
            QTest::newRow(SettingKeys::LanguageCodes[QByteArray(type).toInt() - 1]) << QString::fromLatin1(type);
    }
    void previewToolBarFitsInEveryLanguage()
    {
        QFETCH(QString, language);
        AppContext &a = app();
        IniFile languageFile(m_db->folder().file(QStringLiteral("Language.ini")));
        languageFile.writeString(QStringLiteral("Language"), QStringLiteral("Type"), language);
        // The scope guard writes language 1 back when the test returns, including when it returns
        // early on a failure.
        const auto english = qScopeGuard(
            [&] { languageFile.writeString(QStringLiteral("Language"), QStringLiteral("Type"), QStringLiteral("1")); });
        ReportDocument doc;
        doc.pageWidth = 210;
        doc.pageHeight = 297;
        ReportPreview preview(doc, a, m_ui);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QToolBar *bar = preview.toolBar();
        // The Print action's text must be the translated word, which shows the language file was
        // read.
        QCOMPARE(bar->findChild<QAction *>(QStringLiteral("PreviewPrint"))->text(), a.L(QStringLiteral("Print")));
        QVERIFY(preview.width() <= preview.screen()->availableGeometry().width());
        // The width the toolbar asks for must fit within the width it was given.
        QVERIFY2(bar->sizeHint().width() <= bar->width(),
                 qPrintable(QStringLiteral("needs %1, has %2").arg(bar->sizeHint().width()).arg(bar->width())));
        QStringList hidden;
        // A command counts as hidden when it has no widget, its widget is not visible, or the
        // widget reaches the right edge of the toolbar's contents.
        for (QAction *action : bar->actions()) {
            QWidget *shown = bar->widgetForAction(action);
            if (!action->isSeparator() && (!shown || !shown->isVisible()
                                           || shown->geometry().right() >= bar->contentsRect().right()))
                hidden << (action->text().isEmpty() ? describe(shown) : action->text());
        }
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1String(", "))));
        // Qt names the toolbar's overflow button this way; it may be absent, and if present it
        // must not be visible.
        auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!more || !more->isVisible());
        // The commands shown as pictures are still read out and explained by their texts.
        for (const char *name : {"PreviewZoomIn", "PreviewFirst", "PreviewOutlineToggle"}) {
            QAction *action = bar->findChild<QAction *>(QLatin1String(name));
            QWidget *button = bar->widgetForAction(action);
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), action->text());
            QCOMPARE(button->toolTip(), action->text());
        }
    }

    // The preview opens inside the screen's free area, its page as wide as the view.
    void previewFitsTheScreen()
    {
        ReportDocument doc;
        doc.pageWidth = 210;
        doc.pageHeight = 297;
        ReportPreview preview(doc, app(), m_ui);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // The free area of the single 1366x768 test screen.
        const QRect free = preview.screen()->availableGeometry();
        QVERIFY2(preview.height() <= free.height() && preview.width() <= free.width(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(preview.width()).arg(preview.height())
                                .arg(free.width()).arg(free.height())));
        auto *scroll = preview.findChild<QScrollArea *>();
        const int room = scroll->viewport()->width();
        // The page may be up to 24 pixels narrower than the viewport: with 1000 px of room, any
        // width from 976 to 1000 passes.
        QVERIFY2(preview.pageView()->width() <= room && preview.pageView()->width() >= room - 24,
                 qPrintable(QStringLiteral("page %1 in %2").arg(preview.pageView()->width()).arg(room)));
    }
};

// Creates the application and runs each private slot in turn; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
