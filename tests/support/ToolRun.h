#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The standard output of a command-line reader (pdftotext, pdfinfo, ...), or
// "<program failed: ...>" so that a comparison shows why.
inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}
