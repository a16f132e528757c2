#pragma once

#include "base/UserInterface.h"

#include <QString>
#include <QVector>
#include <optional>

class AppContext;

// The texts that tell a user another installation deleted or changed the
// record they were editing; the same for records, reference lists and
// accounts.
namespace RecordConflict {

// One field the other installation changed, its values as the dialog shows them.
struct Field
{
    QString title;
    QString read;                  // when the dialog was opened
    QString stored;                // now
    std::optional<QString> typed;  // set when the user changed the field too
};

// The record is gone: names it and asks whether to save the input as a new one.
QString goneQuestion(AppContext &app, const QString &recordName, const char *saveAsNewKey = "Save_as_new_record");
UserInterface::ConflictQuestion changedQuestion(AppContext &app, const QString &recordName,
                                                const QVector<Field> &fields);
// A value as the question shows it; empty reads "(empty)".
QString shown(AppContext &app, const QString &value);
// A value the question must not show, such as a password.
QString hidden(AppContext &app);

} // namespace RecordConflict
