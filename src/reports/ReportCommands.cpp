/*
 * Turns a print-menu command into a report document. A ReportSource maps a page to its dataset
 * chain and its design name. ReportCommands gets the dataset from TDMod and can hold one optional
 * selection of row indices, tied to a single chain. rows reads that selection only while its chain
 * matches. Otherwise the build reads every row. build runs the sequence the selection needs:
 * prepareMulti, then the build, then releaseMulti, and it releases on the failure path too. On the
 * species page the selection is never used; its current row is passed directly.
 */
#include "reports/ReportCommands.h"

#include "data/TDMod.h"
#include "reports/ModuleReports.h"
#include "reports/TReportForm.h"

#include <QSet>

#include <algorithm>

Chain ReportSource::chain() const
{
    // The species page has no module, so this check must come before module is dereferenced.
    if (isSpecies())
        return Chain::Species;
    const ModuleDesc &m = ModuleCatalog::module(*module);
    return custom ? m.customChain : m.chain;
}

QString ReportSource::templateName(ReportKind kind) const
{
    const bool overview = kind == ReportKind::Overview;
    if (isSpecies())
        return QLatin1String(overview ? "SpeciesReport" : "SpeciesReportDetail");
    const ModuleReportNames &r = ModuleReports::names(*module);
    if (custom)
        return QLatin1String(overview ? r.customOverview : r.customDetail);
    return QLatin1String(overview ? r.overview : r.detail);
}

ReportCommands::ReportCommands(TDMod &dmod, TReportForm &reports) : m_dmod(dmod), m_reports(reports) {}

Dataset &ReportCommands::dataset(ReportSource source)
{
    return m_dmod.dataset(source.chain());
}

void ReportCommands::prepareMulti(Chain chain, const QVector<int> &ids)
{
    const Dataset &d = m_dmod.dataset(chain);
    std::vector<int> rows;
    // With no IDs and no current row, the selection is empty rather than absent, so the report has
    // zero records instead of all of them.
    if (ids.isEmpty()) {
        if (d.currentRow() >= 0)
            rows.push_back(d.currentRow());
    } else {
        rows.reserve(size_t(ids.size()));
        // Duplicate IDs, or IDs that resolve to the same row, are kept once. For example, rows 4,
        // 1, 4 become 1, 4 after the sort, so records follow the dataset's order and not the order
        // of ids.
        QSet<int> seen;
        for (int id : ids) {
            // A negative row means the dataset does not hold that ID, and the ID is skipped.
            const int row = d.rowForKey(QStringLiteral("ID"), id);
            if (row >= 0 && !seen.contains(row)) {
                seen.insert(row);
                rows.push_back(row);
            }
        }
        std::sort(rows.begin(), rows.end());
    }
    // This replaces any earlier selection, even one made for a different chain.
    m_selection = std::move(rows);
    m_selectionChain = chain;
}

void ReportCommands::releaseMulti(Chain chain)
{
    // A release for another chain leaves the current selection as it is.
    if (m_selectionChain != chain)
        return;
    m_selection.reset();
    // Chain::Count means no chain has a selection.
    m_selectionChain = Chain::Count;
}

ReportRows ReportCommands::rows(Chain chain)
{
    ReportRows r;
    Dataset &d = m_dmod.dataset(chain);
    d.finishFetch();   // a report holds every row
    r.dataset = &d;
    if (selectionInForce(chain)) {
        r.all = false;
        r.rows = *m_selection;
    }
    return r;
}

ReportDocument ReportCommands::build(ReportSource source, ReportKind kind, ReportScope scope,
                                     const QVector<int> &selectedIds)
{
    const QString name = source.templateName(kind);
    const Chain chain = source.chain();
    if (scope != ReportScope::Selected)
        return m_reports.build(name, rows(chain));

    if (source.isSpecies()) {
        // The species page selects one row: its current record.
        ReportRows current;
        current.dataset = &m_dmod.dataset(chain);
        current.all = false;
        if (current.dataset->currentRow() >= 0)
            current.rows.push_back(current.dataset->currentRow());
        return m_reports.build(name, current);
    }

    prepareMulti(chain, selectedIds);
    // Releasing on both paths keeps a failed build from leaving the selection in force, where a
    // later "All" build of this chain would still read it.
    try {
        ReportDocument doc = m_reports.build(name, rows(chain));
        releaseMulti(chain);
        return doc;
    } catch (...) {
        releaseMulti(chain);
        throw;
    }
}
