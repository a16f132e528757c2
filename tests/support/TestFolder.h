#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh program folder for one test: the shipped settings and language
// files, and an empty database made from the project's schema.
class TestFolder
{
public:
    enum Contents { WithDatabase, WithoutDatabase };
    explicit TestFolder(Contents contents = WithDatabase);

    bool isValid() const { return m_dir.isValid(); }
    // Ends with "/".
    QString path() const;
    QString file(const QString &name) const { return path() + name; }
    QString databasePath() const { return file(QStringLiteral("db.fdb")); }
    // The values of the activity log's entries, in file order.
    QStringList logLines() const;

    // A new empty database made from the schema at the given path.
    static void makeDatabase(const QString &target);
    static QString schema();
    // Every file of a folder with its bytes, to show that a failed command changed nothing.
    static QMap<QString, QByteArray> contents(const QString &folder);

private:
    QTemporaryDir m_dir;
};
