// Makes an empty database from the schema script: cryoledger-mkdb schema.sql target.fdb
#include "data/FbConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() includes the program name, so three entries means two operands. Exit code 2
    // means wrong usage, and 1 means a read or database failure.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: cryoledger-mkdb SCHEMA.sql TARGET.fdb\n");
        return 2;
    }
    QFile schema(args[1]);
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    try {
        // The whole schema file is read as UTF-8. Any DbError from creating the database is
        // printed, and the program exits with 1.
        FbConnection::createDatabase(args[2], QString::fromUtf8(schema.readAll()));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
