/*
 * Reads and writes a module grid's column layout in the settings file, keyed by column position as
 * a decimal string, with separate sections for field names, titles and visibility. load starts
 * from ModuleColumns' designed list, so it returns exactly as many columns as are designed,
 * whatever the settings hold. saveOrder and saveVisibility write back position by position.
 */
#include "browse/ColumnLayout.h"

#include "base/AppSettings.h"
#include "browse/ModuleColumns.h"
#include "data/ModuleCatalog.h"

QVector<DatasetModel::Column> ColumnLayout::load(AppSettings &settings, const ModuleDesc &module)
{
    QVector<DatasetModel::Column> columns;
    const QVector<GridColumn> &designed = ModuleColumns::defaults(module.module);
    for (int i = 0; i < designed.size(); ++i) {
        const QString key = QString::number(i);
        const QString field = settings.ReadStrFromIni(QString::fromLatin1(module.orderSection), key);
        // An empty stored field keeps the designed column at this position. A stored field takes
        // its title from the title section under the same key, even when that title is empty.
        if (field.isEmpty()) {
            columns.append({QString::fromLatin1(designed[i].field), QString::fromLatin1(designed[i].title)});
        } else {
            columns.append({field, settings.ReadStrFromIni(QString::fromLatin1(module.titleSection), key)});
        }
    }
    return columns;
}

QVector<bool> ColumnLayout::loadVisibility(AppSettings &settings, const ModuleDesc &module, int count)
{
    QVector<bool> visible;
    settings.CreateInifile();
    for (int i = 0; i < count; ++i)
        visible << settings.ReadBoolFromIni(QString::fromLatin1(module.visibilitySection), QString::number(i),
                                            SettingKeys::ColumnVisibleDefault);
    return visible;
}

void ColumnLayout::saveVisibility(AppSettings &settings, const ModuleDesc &module, const QVector<bool> &visible)
{
    // Only positions 0 to visible.size()-1 are written; keys beyond them keep whatever they held.
    for (int i = 0; i < visible.size(); ++i)
        settings.WriteBoolToIni(QString::fromLatin1(module.visibilitySection), QString::number(i), visible[i]);
}

void ColumnLayout::saveOrder(AppSettings &settings, const ModuleDesc &module,
                             const QVector<DatasetModel::Column> &columns)
{
    for (int i = 0; i < columns.size(); ++i) {
        settings.WriteStrToIni(QString::fromLatin1(module.orderSection), QString::number(i), columns[i].field);
        settings.WriteStrToIni(QString::fromLatin1(module.titleSection), QString::number(i), columns[i].title);
    }
}
