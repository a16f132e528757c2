#pragma once

#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "records/FormCatalog.h"
#include "records/RecordCommands.h"

#include <QStringList>

// A record's dialog columns as stored now: what an edit dialog opened now
// reads, and so what its save is guarded by. Empty when there is no record.
inline RecordCommands::FieldValues storedRecord(FbConnection &connection, const FormDesc &form, int id)
{
    QStringList columns;
    for (const FormField &f : form.fields)
        if (f.column)
            columns << QLatin1String(f.column);
    SqlQuery q(connection);
    q.setSql(QStringLiteral("select %1 from %2 where id = :id")
                 .arg(columns.join(QStringLiteral(", ")), QLatin1String(form.table)));
    q.bindValue(QStringLiteral("id"), id);
    const RowSet rows = q.select();
    RecordCommands::FieldValues out;
    for (int c = 0; rows.rowCount() > 0 && c < columns.size(); ++c)
        out.insert(columns.at(c), rows.value(0, c));
    return out;
}

inline RecordCommands::FieldValues storedRecord(AppContext &app, Module module, int id)
{
    return storedRecord(app.DMod.SQLConnection, FormCatalog::moduleForm(module), id);
}
