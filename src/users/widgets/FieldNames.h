#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <initializer_list>

// Screen readers name each field after its label as the label reads now, so
// the names follow the language. Call again after the labels change.
inline void nameFieldsAfterLabels(std::initializer_list<QLabel *> labels)
{
    for (QLabel *label : labels) {
        QWidget *field = label->buddy();
        if (!field)
            continue;
        QString name = label->text();
        name.remove(QLatin1Char('&'));
        name = name.trimmed();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        field->setAccessibleName(name.trimmed());
        // An editable drop-down's own text box is a field of its own to a reader.
        if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
            combo->lineEdit()->setAccessibleName(name.trimmed());
    }
}
