/*
 * Words the questions shown when a record edited here was deleted or changed elsewhere. Every
 * phrase comes from a language key through the text helper. changedQuestion stacks one block per
 * changed field and returns the body together with three answer texts.
 */
#include "context/RecordConflict.h"

#include "context/AppContext.h"

namespace {

QString text(AppContext &app, const char *key)
{
    return app.L(QString::fromLatin1(key));
}

} // namespace

QString RecordConflict::shown(AppContext &app, const QString &value)
{
    // A value of only whitespace counts as empty.
    return value.trimmed().isEmpty() ? text(app, "Conflict_value_empty") : value;
}

QString RecordConflict::hidden(AppContext &app)
{
    return text(app, "Conflict_value_hidden");
}

QString RecordConflict::goneQuestion(AppContext &app, const QString &recordName, const char *saveAsNewKey)
{
    return text(app, "Record_deleted_elsewhere") + QLatin1Char('\n') + recordName + QStringLiteral("\n\n")
        + text(app, saveAsNewKey);
}

UserInterface::ConflictQuestion RecordConflict::changedQuestion(AppContext &app, const QString &recordName,
                                                                const QVector<Field> &fields)
{
    QString body = text(app, "Record_changed_elsewhere") + QLatin1Char('\n') + recordName + QLatin1Char('\n');
    // Each field gives its title, then indented read and stored lines, plus a typed line only when
    // the user also changed it.
    for (const Field &f : fields) {
        body += QLatin1Char('\n') + f.title + QLatin1Char('\n');
        body += QStringLiteral("    ") + text(app, "Conflict_value_read") + QLatin1Char(' ') + f.read + QLatin1Char('\n');
        body += QStringLiteral("    ") + text(app, "Conflict_value_stored") + QLatin1Char(' ') + f.stored
            + QLatin1Char('\n');
        if (f.typed)
            body += QStringLiteral("    ") + text(app, "Conflict_value_typed") + QLatin1Char(' ') + *f.typed
                + QLatin1Char('\n');
    }
    body += QLatin1Char('\n') + text(app, "Conflict_choose");
    // The body first, then the keep-mine, reload and back texts.
    return {body, text(app, "Conflict_keep_mine"), text(app, "Conflict_reload"), text(app, "Conflict_back")};
}
