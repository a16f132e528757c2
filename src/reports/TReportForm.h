#pragma once

#include "reports/ReportDocument.h"
#include "reports/ReportTemplate.h"

#include <QVector>

class AppSettings;
class LanguageTexts;

// Holds the report designs for the whole run. Every build rewrites the
// design's title and labels from the settings file first, so renamed
// modules and changed field titles show in the next report, and the page
// footer's texts from the language file of the moment.
class TReportForm
{
public:
    TReportForm(AppSettings &settings, LanguageTexts &texts);

    const QVector<ReportTemplate> &reports() const { return m_reports; }
    // By design name ("StrainReport"); throws CryoError for an unknown name.
    ReportTemplate &report(const QString &name);

    // The refresh of one design: title from ModuleCaption, labels from the
    // module's title section (empty when a key is absent), footer patterns
    // from the language texts. Designs without a module keep their fixed
    // title and labels.
    void refresh(ReportTemplate &report);

    // Refresh, then lay the design out over the rows.
    ReportDocument build(const QString &name, const ReportRows &rows);

    void StrainReportBeforePrint() { refresh(report(QStringLiteral("StrainReport"))); }
    void StrainReportDetailBeforePrint() { refresh(report(QStringLiteral("StrainReportDetail"))); }
    void OligoReportBeforePrint() { refresh(report(QStringLiteral("OligoReport"))); }
    void OligoReportDetailBeforePrint() { refresh(report(QStringLiteral("OligoReportDetail"))); }
    void PlasmidReportBeforePrint() { refresh(report(QStringLiteral("PlasmidReport"))); }
    void PlasmidReportDetailBeforePrint() { refresh(report(QStringLiteral("PlasmidReportDetail"))); }
    void AntibodyReportBeforePrint() { refresh(report(QStringLiteral("AntibodyReport"))); }
    void AntibodyReportDetailBeforePrint() { refresh(report(QStringLiteral("AntibodyReportDetail"))); }
    void InventoryReportBeforePrint() { refresh(report(QStringLiteral("InventoryReport"))); }
    void InventoryReportDetailBeforePrint() { refresh(report(QStringLiteral("InventoryReportDetail"))); }
    void CustomReportBeforePrint() { refresh(report(QStringLiteral("CustomReport"))); }
    void CustomReportDetailBeforePrint() { refresh(report(QStringLiteral("CustomReportDetail"))); }
    void CustomOligoReportBeforePrint() { refresh(report(QStringLiteral("CustomOligoReport"))); }
    void CustomOligoReportDetailBeforePrint() { refresh(report(QStringLiteral("CustomOligoReportDetail"))); }
    void CustomPlasmidReportBeforePrint() { refresh(report(QStringLiteral("CustomPlasmidReport"))); }
    void CustomPlasmidReportDetailBeforePrint() { refresh(report(QStringLiteral("CustomPlasmidReportDetail"))); }
    void CustomAntibodyReportBeforePrint() { refresh(report(QStringLiteral("CustomAntibodyReport"))); }
    void CustomAntibodyReportDetailBeforePrint() { refresh(report(QStringLiteral("CustomAntibodyReportDetail"))); }
    void CustomInventoryReportBeforePrint() { refresh(report(QStringLiteral("CustomInventoryReport"))); }
    void CustomInventoryReportDetailBeforePrint() { refresh(report(QStringLiteral("CustomInventoryReportDetail"))); }

private:
    AppSettings &m_settings;
    LanguageTexts &m_texts;
    QVector<ReportTemplate> m_reports;
};
