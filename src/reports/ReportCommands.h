#pragma once

#include "data/ModuleCatalog.h"
#include "reports/ReportDocument.h"

#include <QVector>
#include <optional>

class Dataset;
class TDMod;
class TReportForm;

// A page with a print menu: a module page, its custom-list page, or the
// species page (module -1).
struct ReportSource
{
    std::optional<Module> module;   // none: the species page
    bool custom = false;

    static ReportSource modulePage(Module m) { return {m, false}; }
    static ReportSource customPage(Module m) { return {m, true}; }
    static ReportSource speciesPage() { return {std::nullopt, false}; }
    bool isSpecies() const { return !module; }
    Chain chain() const;
    // The page's design of that kind ("StrainReport", "CustomReportDetail", ...).
    QString templateName(ReportKind kind) const;
};

enum class ReportScope { All, CurrentView, Selected };

// Builds the reports of the print menus from the rows a page's dataset holds.
// "Selected" reads the chosen rows out of the dataset in memory by their
// integer IDs: no statement is built from them, so a selection of any size
// works and the dataset, with any search in force, stays as it was.
class ReportCommands
{
public:
    ReportCommands(TDMod &dmod, TReportForm &reports);

    Dataset &dataset(ReportSource source);

    // The one routine behind every prepare: the dataset's rows whose ID is
    // among ids, in the dataset's order; with no ID given, the current row.
    // IDs the dataset does not hold are passed over.
    void prepareMulti(Chain chain, const QVector<int> &ids);
    // Ends the selection; safe to call when none is in force.
    void releaseMulti(Chain chain);
    // The rows a build reads now: the prepared selection, else every row.
    ReportRows rows(Chain chain);
    bool selectionInForce(Chain chain) const { return m_selection && m_selectionChain == chain; }

    void PrepareMultiStrains(const QVector<int> &ids) { prepareMulti(Chain::Strain, ids); }
    void ReleaseMultiStrains() { releaseMulti(Chain::Strain); }
    void PrepareMultiOligos(const QVector<int> &ids) { prepareMulti(Chain::Oligo, ids); }
    void ReleaseMultiOligos() { releaseMulti(Chain::Oligo); }
    void PrepareMultiPlasmids(const QVector<int> &ids) { prepareMulti(Chain::Plasmid, ids); }
    void ReleaseMultiPlasmids() { releaseMulti(Chain::Plasmid); }
    void PrepareMultiAntibodies(const QVector<int> &ids) { prepareMulti(Chain::Antibody, ids); }
    void ReleaseMultiAntibodies() { releaseMulti(Chain::Antibody); }
    void PrepareMultiInv(const QVector<int> &ids) { prepareMulti(Chain::Inventory, ids); }
    void ReleaseMultiInv() { releaseMulti(Chain::Inventory); }
    void PrepareMultiStrainsCust(const QVector<int> &ids) { prepareMulti(Chain::CustomStrain, ids); }
    void ReleaseMultiStrainsCust() { releaseMulti(Chain::CustomStrain); }
    void PrepareMultiOligosCust(const QVector<int> &ids) { prepareMulti(Chain::CustomOligo, ids); }
    void ReleaseMultiOligosCust() { releaseMulti(Chain::CustomOligo); }
    void PrepareMultiPlasmidsCust(const QVector<int> &ids) { prepareMulti(Chain::CustomPlasmid, ids); }
    void ReleaseMultiPlasmidsCust() { releaseMulti(Chain::CustomPlasmid); }
    void PrepareMultiAntibodiesCust(const QVector<int> &ids) { prepareMulti(Chain::CustomAntibody, ids); }
    void ReleaseMultiAntibodiesCust() { releaseMulti(Chain::CustomAntibody); }
    void PrepareMultiInvCust(const QVector<int> &ids) { prepareMulti(Chain::CustomInventory, ids); }
    void ReleaseMultiInvCust() { releaseMulti(Chain::CustomInventory); }

    // A whole command's build: prepare (scope "Selected"), build, release,
    // the release also when the build fails. On the species page "Selected"
    // is the current species alone.
    ReportDocument build(ReportSource source, ReportKind kind, ReportScope scope,
                         const QVector<int> &selectedIds = {});

private:
    TDMod &m_dmod;
    TReportForm &m_reports;
    std::optional<std::vector<int>> m_selection;
    Chain m_selectionChain = Chain::Count;
};
