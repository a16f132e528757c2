#pragma once

#include "data/ModuleCatalog.h"
#include "data/TDMod.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

// Makes the activity log unwritable once a write has reached the lists: after
// the check made before the write, before the entry made after it, as a disk
// that fills up in between would. A folder in the log's place refuses even root.
inline void blockLogAfterTheWrite(TDMod &dmod, const QString &logPath, QObject *context)
{
    const auto block = [logPath] {
        if (QFileInfo(logPath).isDir())
            return;
        QFile::remove(logPath);
        QDir().mkpath(logPath);
    };
    for (const ChainDesc &c : ModuleCatalog::chains()) {
        Dataset *d = &dmod.dataset(c.chain);
        QObject::connect(d, &Dataset::reloaded, context, block);
        QObject::connect(d, &Dataset::rowInserted, context, block);
        QObject::connect(d, &Dataset::rowChanged, context, block);
        QObject::connect(d, &Dataset::rowRemoved, context, block);
    }
}
