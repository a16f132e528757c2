#pragma once

#include <QString>
#include <QStringList>

class FbConnection;

// The tables of the storage tree and the tube places. They are new tables
// only, so an older installation keeps working on a database that has them.
namespace StorageSchema {
// The statements that make them, as the shipped schema does.
const QStringList &statements();

struct State
{
    bool ready = false;
    QString reason;   // the database's refusal when not ready
};
// Makes what the database lacks. Never throws: a database that cannot take
// them (read-only, not ours to change) leaves the feature off and says why.
State ensure(FbConnection &connection);
}
