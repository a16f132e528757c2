/*
 * Keeps one copy of every report design for the form's lifetime and rewrites its texts in place
 * before each layout. Footer patterns and fixed labels come from the language texts; the title and
 * the module's field labels come from the settings. Because refresh edits the stored design, the
 * new texts remain until the next refresh.
 */
#include "reports/TReportForm.h"

#include "base/AppSettings.h"
#include "base/CryoError.h"
#include "data/ModuleCatalog.h"
#include "i18n/LanguageTexts.h"

TReportForm::TReportForm(AppSettings &settings, LanguageTexts &texts)
    : m_settings(settings), m_texts(texts), m_reports(ReportTemplates::all())
{
}

// Linear search by name; the reference points into m_reports, which is filled once in the
// constructor.
ReportTemplate &TReportForm::report(const QString &name)
{
    for (ReportTemplate &t : m_reports)
        if (t.name == name)
            return t;
    throw CryoError(QStringLiteral("Unknown report %1").arg(name));
}

void TReportForm::refresh(ReportTemplate &report)
{
    // The footer's patterns: the language's words around the numbers.
    auto L = [this](const char *key) { return m_texts.ReadLanguageFromIni(QLatin1String(key)); };
    // Only boxes with a fill change; the page box becomes the language's page word, " %1 ", its
    // "of" word and " %2".
    for (ReportBox &box : report.footer.boxes) {
        if (box.fill == ReportFill::PrintDate)
            box.text = L("Report_printed") + QLatin1String(" %1");
        else if (box.fill == ReportFill::RecordCount)
            box.text = L("Report_records") + QLatin1String(" %1");
        else if (box.fill == ReportFill::PageNumber)
            box.text = L("Report_page") + QLatin1String(" %1 ") + L("Report_page_of") + QLatin1String(" %2");
    }
    // The title names the module by its caption, or the species, in the language's own pattern.
    const ModuleDesc *desc = report.module ? &ModuleCatalog::module(*report.module) : nullptr;
    const QString subject = desc ? ModuleCatalog::moduleName(m_settings, desc->module) : L("Species");
    const QString title = L(report.kind == ReportKind::Overview ? "report_title_overview" : "report_title_detail")
                              .arg(subject);
    // Each box takes one source, in this order: title, language key, then field title key. Label
    // keys are left alone on designs without a module. The record band is included because detail
    // designs keep their labels there.
    for (ReportBand *band : {&report.header, &report.record, &report.footer}) {
        for (ReportBox &box : band->boxes) {
            if (box.isTitle)
                box.text = title;
            else if (!box.languageKey.isEmpty())
                box.text = m_texts.ReadLanguageFromIni(box.languageKey);
            else if (box.labelKey >= 0 && desc)
                box.text = m_settings.ReadStrFromIni(QLatin1String(desc->textSection), QString::number(box.labelKey));
        }
    }
}

ReportDocument TReportForm::build(const QString &name, const ReportRows &rows)
{
    ReportTemplate &t = report(name);
    refresh(t);
    // The print date as the reader's language writes dates, whatever the system's setting.
    return ReportLayouter::build(t, rows, QDate::currentDate(), m_texts.locale());
}
