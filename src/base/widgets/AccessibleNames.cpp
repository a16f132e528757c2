/*
 * Replaces the accessibility interface Qt builds for combo boxes with one that reports the combo's
 * own accessible name as its Name and its entry as its Value. install registers a factory that Qt
 * consults for objects; it answers only for QComboBox and returns null for every other class. The
 * interface exposes the popup view as child 0 and, on an editable combo, its line edit as child 1.
 */
#include "base/widgets/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace AccessibleNames {

namespace {

class AccessibleComboBox : public QAccessibleWidget
{
public:
    explicit AccessibleComboBox(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        const QString entry = combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
        if (t == QAccessible::Name) {
            const QString own = combo()->accessibleName();
            // A combo without a name of its own falls back to its entry as Name.
            return own.isEmpty() ? entry : own;
        }
        if (t == QAccessible::Value)
            return entry;
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    // These indexes must agree with child(): 0 is the popup view, and 1 is the line edit, which
    // counts only when the combo is editable.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *focusChild() const override
    {
        // Focus in an editable combo is on its line edit; a non-editable combo reports no focus
        // child.
        return combo()->isEditable() ? child(1) : nullptr;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // isWidgetType is checked before the static_cast because the class name alone comes from Qt's
    // lookup.
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new AccessibleComboBox(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

void install()
{
    // The static flag keeps a second call from installing the factory again.
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(factory);
    installed = true;
}

} // namespace AccessibleNames
