/*
 * Keeps an in-memory tree of storage places, read from LOCATIONS joined with STORAGENODE, and
 * reads and writes which records' tubes sit in which box cells in PLACEMENT. The tree is held as
 * sorted nodes, an index from id to position, and a children list per parent. readPlaces builds
 * it; adoptPlaces and loadPlace take it in and raise m_placesGeneration when its shape changes.
 * applyCounts and the single-tube writes keep each node's used count. Readers call requireReady
 * first; writers call requireWriter, which checks the tables, the user's rights and the log in
 * that order, and each change to a tube is logged with the record's name and both places.
 */
#include "storage/StorageService.h"

#include "context/AppContext.h"
#include "data/DbError.h"
#include "data/ModuleCatalog.h"
#include "data/SqlQuery.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>
#include <numeric>
#include <functional>

namespace {

const QString kPathSeparator = QStringLiteral(" \u203a ");

// The order a lab numbers its places in: runs of digits by their value
// ("Box 2" before "Box 10"), the rest without regard to case. A key made
// once per name, so sorting ten thousand boxes compares plain texts.
QString numberAwareKey(const QString &name)
{
    // "Box 10" folds to box 10 and keys as box, a blank, the character 3 (length 2 plus 1), then
    // 10. "Box 2" keys with the character 2 in that position, so it sorts first whatever its
    // digits.
    const QString folded = name.toCaseFolded();
    QString key;
    key.reserve(folded.size() + 16);
    for (qsizetype i = 0; i < folded.size();) {
        if (!folded.at(i).isDigit()) {
            key += folded.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < folded.size() && folded.at(end).isDigit())
            ++end;
        qsizetype first = i;
        // Leading zeros go but the last digit stays, so 007 keys like 7 and 0 keeps its one digit.
        while (first + 1 < end && folded.at(first) == QLatin1Char('0'))
            ++first;
        // The length first (below every letter), then the digits: a longer number sorts after.
        key += QChar(ushort(1 + std::min<qsizetype>(end - first, 0xFFFE)));
        key += QStringView(folded).mid(first, end - first);
        i = end;
    }
    return key;
}

int toInt(const QVariant &v)
{
    return v.isValid() ? v.toInt() : 0;
}

} // namespace

StorageService::StorageService(AppContext &app)
    : m_app(app)
{
}

bool StorageService::available()
{
    FbConnection &c = m_app.DMod.SQLConnection;
    // The schema check runs once per connection generation, so a reconnect or another database is
    // checked again, while repeated calls cost nothing.
    if (!m_checked || m_checkedGeneration != c.generation()) {
        m_state = StorageSchema::ensure(c);
        m_checked = true;
        m_checkedGeneration = c.generation();
    }
    return m_state.ready;
}

QString StorageService::unavailableReason()
{
    if (available())
        return QString();
    // When not ready, the message carries the database's refusal that ensure recorded.
    return m_app.L(QStringLiteral("Storage_off")).arg(m_state.reason);
}

void StorageService::requireReady()
{
    if (!available())
        throw CryoError(unavailableReason());
}

void StorageService::requireWriter()
{
    requireReady();
    // Checked after readiness, so a database without the tables reports that before any question
    // of rights.
    if (!m_app.CanWrite())
        throw CryoError(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
    m_app.requireWritableLog();
}

namespace {

// nodeOf reads these columns by position: id, name, parent, rows, columns, naming.
const QString kPlacesColumns = QStringLiteral("l.ID, l.TEXT, n.PARENTID, n.BOXROWS, n.BOXCOLS, n.NAMING");

StorageNode nodeOf(const RowSet &rows, int r)
{
    StorageNode n;
    n.id = int(rows.intValue(r, 0));
    n.name = rows.text(r, 1);
    n.parent = int(rows.intValue(r, 2));
    n.size.rows = int(rows.intValue(r, 3));
    n.size.cols = int(rows.intValue(r, 4));
    // Only a stored 1 means numbered; any other value reads as letters and numbers.
    n.size.naming = rows.intValue(r, 5) == 1 ? CellNaming::Numbered : CellNaming::LetterNumber;
    return n;
}

// Names equal but for case or zeros keep one order.
bool placedBefore(const QString &keyA, const StorageNode &a, const QString &keyB, const StorageNode &b)
{
    // Ties on the key fall to the exact name and then the id, so "Box 2" and "box 02", which share
    // a key, always come out in the same order.
    if (const int byKey = keyA.compare(keyB); byKey != 0)
        return byKey < 0;
    if (const int byName = a.name.compare(b.name); byName != 0)
        return byName < 0;
    return a.id < b.id;
}

bool sameShape(const StorageNode &a, const StorageNode &b)
{
    // Compares everything the tree shows except the used count, which changes without the tree's
    // shape changing.
    return a.id == b.id && a.parent == b.parent && a.name == b.name && a.size.rows == b.size.rows
           && a.size.cols == b.size.cols && a.size.naming == b.size.naming;
}

} // namespace

void StorageService::reload(bool withCounts)
{
    requireReady();
    // Without withCounts, adoptPlaces still carries each known node's used count over from the
    // tree held.
    adoptPlaces(readPlaces(m_app.DMod.SQLConnection));
    if (withCounts) {
        SqlQuery q(m_app.DMod.SQLConnection);
        q.setSql(countsStatement());
        applyCounts(q.select());
    }
}

StoragePlaces StorageService::readPlaces(FbConnection &connection)
{
    SqlQuery q(connection);
    // The left join keeps locations that have no STORAGENODE row among the places.
    q.setSql(QStringLiteral("select %1 from LOCATIONS l left join STORAGENODE n on n.ID = l.ID").arg(kPlacesColumns));
    const RowSet rows = q.select();
    QVector<StorageNode> nodes;
    nodes.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r)
        nodes.append(nodeOf(rows, r));
    // Sorted here rather than by the database, whose sort of ten thousand
    // long texts costs more than reading them.
    {
        QVector<QString> keys;
        keys.reserve(nodes.size());
        for (const StorageNode &n : nodes)
            keys << numberAwareKey(n.name);
        // Positions are sorted rather than nodes, so each name's key is made once and each node
        // moves once.
        QVector<int> order(nodes.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return placedBefore(keys[a], nodes[a], keys[b], nodes[b]); });
        QVector<StorageNode> sorted;
        sorted.reserve(nodes.size());
        for (int i : order)
            sorted << std::move(nodes[i]);
        nodes = std::move(sorted);
    }
    StoragePlaces places;
    // The index maps each id to its position after sorting, which node() relies on.
    for (int i = 0; i < nodes.size(); ++i)
        places.index.insert(nodes[i].id, i);
    // A parent deleted by an older installation leaves its places at the top.
    for (StorageNode &n : nodes)
        if (n.parent == n.id || !places.index.contains(n.parent))
            n.parent = 0;
    // Children lists are filled in sorted order, so each parent's children already stand in the
    // tree's order; parent 0 collects the top places.
    for (const StorageNode &n : nodes)
        places.children[n.parent] << n.id;
    places.nodes = std::move(nodes);
    return places;
}

void StorageService::adoptPlaces(StoragePlaces places)
{
    // Used counts come from the tree still held, matched by id, before that tree is replaced.
    for (StorageNode &n : places.nodes)
        if (const StorageNode *was = node(n.id))
            n.used = was->used;
    // Position by position: the order is part of what a tree shows.
    bool same = places.nodes.size() == m_places.nodes.size();
    for (qsizetype i = 0; same && i < places.nodes.size(); ++i)
        same = sameShape(places.nodes[i], m_places.nodes[i]);
    m_places = std::move(places);
    // The generation rises only when ids, parents, names, sizes or order differ, so views rebuild
    // only for such changes.
    if (!same)
        ++m_placesGeneration;
}

void StorageService::loadPlace(int id)
{
    requireReady();
    // A place already held is not read again.
    if (node(id))
        return;
    // Up from the place; bounded, as a loop written by hand in the database must not hang it.
    SqlQuery q(m_app.DMod.SQLConnection);
    // Depth 0 is the place itself. Each step adds the parent, stopping at a top, a self-parent or
    // 64 levels, and distinct drops places reached twice.
    q.setSql(QStringLiteral("with recursive up (ID, DEPTH) as ("
                            "select cast(:ID as integer), 0 from RDB$DATABASE "
                            "union all "
                            "select n.PARENTID, up.DEPTH + 1 from up join STORAGENODE n on n.ID = up.ID "
                            "where n.PARENTID is not null and n.PARENTID <> n.ID and up.DEPTH < 64) "
                            "select distinct %1 from up join LOCATIONS l on l.ID = up.ID "
                            "left join STORAGENODE n on n.ID = l.ID")
                 .arg(kPlacesColumns));
    q.bindValue(QStringLiteral("ID"), id);
    const RowSet rows = q.select();
    QHash<int, StorageNode> found;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const StorageNode n = nodeOf(rows, r);
        found.insert(n.id, n);
    }
    bool added = false;
    // The hash gives no order, so a child may come before its parent; the parent check below
    // therefore also looks in found.
    for (StorageNode n : std::as_const(found)) {
        if (node(n.id))
            continue;
        if (n.parent == n.id || (!found.contains(n.parent) && !node(n.parent)))
            n.parent = 0;
        // In its place among the siblings held, as a whole reading would put it.
        QVector<int> &siblings = m_places.children[n.parent];
        const QString key = numberAwareKey(n.name);
        const auto at = std::find_if(siblings.begin(), siblings.end(), [&](int sibling) {
            const StorageNode *s = node(sibling);
            return s && placedBefore(key, n, numberAwareKey(s->name), *s);
        });
        // Inserted before the first sibling it should precede, or at the end. The node itself is
        // appended to nodes and indexed there, and only the siblings list carries the order.
        siblings.insert(at, n.id);
        m_places.index.insert(n.id, int(m_places.nodes.size()));
        m_places.nodes.append(n);
        added = true;
    }
    if (added)
        ++m_placesGeneration;
}

QString StorageService::countsStatement()
{
    return QStringLiteral("select BOXID, count(*) from PLACEMENT group by BOXID");
}

void StorageService::applyCounts(const RowSet &counts)
{
    // Every count is zeroed first, so a box absent from the rows ends at 0. Rows for boxes not
    // held are ignored.
    for (StorageNode &n : m_places.nodes)
        n.used = 0;
    for (int r = 0; r < counts.rowCount(); ++r) {
        const auto it = m_places.index.constFind(int(counts.intValue(r, 0)));
        if (it != m_places.index.constEnd())
            m_places.nodes[*it].used = int(counts.intValue(r, 1));
    }
}

const StorageNode *StorageService::node(int id) const
{
    const auto it = m_places.index.constFind(id);
    // The pointer points into m_places.nodes and lasts only until the tree is next replaced or
    // appended to.
    return it == m_places.index.constEnd() ? nullptr : &m_places.nodes[*it];
}

QVector<int> StorageService::children(int id) const
{
    return m_places.children.value(id);
}

QString StorageService::pathText(int id) const
{
    QStringList parts;
    // Bounded: a loop written by hand in the database must not hang the program.
    for (const StorageNode *n = node(id); n && parts.size() <= m_places.nodes.size(); n = node(n->parent))
        parts.prepend(n->name);
    return parts.join(kPathSeparator);
}

QString StorageService::placeText(int boxId, Cell cell) const
{
    const StorageNode *b = node(boxId);
    if (!b)
        return QString();
    // An unknown box gives an empty text rather than a path without its box.
    return pathText(boxId) + kPathSeparator + CellNames::name(b->size, cell);
}

int StorageService::usedUnder(int id) const
{
    // Sums the node's own count and its descendants' counts by recursion; an unknown id counts 0
    // for itself.
    const StorageNode *n = node(id);
    int used = n ? n->used : 0;
    for (int child : children(id))
        used += usedUnder(child);
    return used;
}

int StorageService::capacityUnder(int id) const
{
    const StorageNode *n = node(id);
    int cells = n ? n->size.cells() : 0;
    for (int child : children(id))
        cells += capacityUnder(child);
    return cells;
}

std::optional<int> StorageService::findBox(const QString &name) const
{
    // When several boxes share the name, the first in the tree's order wins.
    const QString wanted = normalisedBoxName(name);
    for (const StorageNode &n : m_places.nodes)
        if (n.size.isBox() && normalisedBoxName(n.name) == wanted)
            return n.id;
    return std::nullopt;
}

QVector<int> StorageService::boxesNamed(const QString &text) const
{
    QVector<int> out;
    const QString whole = normalisedBoxName(text);
    // An empty or blank text matches no box.
    if (whole.isEmpty())
        return out;
    for (const StorageNode &n : m_places.nodes)
        if (n.size.isBox() && normalisedBoxName(n.name) == whole)
            out << n.id;
    if (!out.isEmpty())
        return out;
    // A path: places from the outermost, the box last.
    static const QRegularExpression separators(QStringLiteral("\\s*[\u203a>/]\\s*"));
    // "Freezer 1 > Rack A > Box 7" gives freezer 1, rack a and box 7. A box named Box 7 qualifies
    // when, going up, a Rack A is found and then, higher, a Freezer 1.
    QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    for (QString &p : parts)
        p = normalisedBoxName(p);
    parts.removeAll(QString());
    if (parts.size() < 2)
        return out;
    for (const StorageNode &n : m_places.nodes) {
        if (!n.size.isBox() || normalisedBoxName(n.name) != parts.last())
            continue;
        const StorageNode *up = node(n.parent);
        int i = int(parts.size()) - 2;
        // The places named must be above it in that order; places between may be left out.
        for (int steps = 0; up && i >= 0 && steps <= m_places.nodes.size(); up = node(up->parent), ++steps)
            if (normalisedBoxName(up->name) == parts.at(i))
                --i;
        // i below 0 means every named place was found above the box, in order.
        if (i < 0)
            out << n.id;
    }
    return out;
}

bool StorageService::isBelow(int id, int ancestor) const
{
    int steps = 0;
    // The walk starts at id itself, so a place counts as below itself; setNode relies on this to
    // refuse a place as its own parent.
    for (const StorageNode *n = node(id); n && steps <= m_places.nodes.size(); n = node(n->parent), ++steps)
        if (n->id == ancestor)
            return true;
    return false;
}

const StorageNode &StorageService::box(int id) const
{
    const StorageNode *b = node(id);
    if (!b || !b->size.isBox())
        throw CryoError(m_app.L(QStringLiteral("Storage_not_a_box")).arg(b ? b->name : QString::number(id)));
    return *b;
}

Cell StorageService::checkedCell(int boxId, Cell cell) const
{
    const StorageNode &b = box(boxId);
    // Row and column must lie from 0 to the size minus 1; box() has already confirmed the place is
    // a box.
    if (cell.row < 0 || cell.col < 0 || cell.row >= b.size.rows || cell.col >= b.size.cols)
        throw CryoError(m_app.L(QStringLiteral("Storage_cell_outside")).arg(b.name));
    return cell;
}

int StorageService::createNode(const QString &name, int parent, const BoxSize &size)
{
    requireWriter();
    const QString text = name.simplified();
    if (text.isEmpty())
        throw CryoError(m_app.L(QStringLiteral("Storage_name_empty")));
    // Each side lies between 0 and 26, and either both are zero (a plain place) or both are
    // positive (a box); 3 x 0 is refused.
    if (size.rows < 0 || size.cols < 0 || size.rows > CellNames::kMaxSide || size.cols > CellNames::kMaxSide
        || (size.rows > 0) != (size.cols > 0))
        throw CryoError(m_app.L(QStringLiteral("Storage_size_invalid")));
    SqlQuery q(m_app.DMod.SQLConnection);
    const int id = m_app.ids.insertWithNewId(QStringLiteral("LOCATIONS"), [&](int newId) {
        // The node row first: without its location it is never read, so a
        // refused location leaves nothing anyone sees. A node left behind by
        // a location deleted elsewhere gives way.
        q.setSql(QStringLiteral("DELETE FROM STORAGENODE WHERE ID = :ID "
                                "AND NOT EXISTS (SELECT 1 FROM LOCATIONS l WHERE l.ID = :ID)"));
        q.bindValue(QStringLiteral("ID"), newId);
        q.exec();
        q.setSql(QStringLiteral("INSERT INTO STORAGENODE (ID, PARENTID, BOXROWS, BOXCOLS, NAMING) "
                                "VALUES (:ID, :PARENTID, :BOXROWS, :BOXCOLS, :NAMING)"));
        q.bindValue(QStringLiteral("ID"), newId);
        // A parent of 0 or less is stored as null: a top place.
        q.bindValue(QStringLiteral("PARENTID"), parent > 0 ? QVariant(parent) : QVariant());
        q.bindValue(QStringLiteral("BOXROWS"), size.rows);
        q.bindValue(QStringLiteral("BOXCOLS"), size.cols);
        q.bindValue(QStringLiteral("NAMING"), int(size.naming));
        q.exec();
        try {
            q.setSql(QStringLiteral("INSERT INTO LOCATIONS (ID, TEXT, COLOR) VALUES (:ID, :TEXT, 0)"));
            q.bindValue(QStringLiteral("ID"), newId);
            q.bindValue(QStringLiteral("TEXT"), text);
            q.exec();
        } catch (const CryoError &) {
            try {
                q.setSql(QStringLiteral("DELETE FROM STORAGENODE WHERE ID = :ID "
                                        "AND NOT EXISTS (SELECT 1 FROM LOCATIONS l WHERE l.ID = :ID)"));
                q.bindValue(QStringLiteral("ID"), newId);
                q.exec();
            } catch (const CryoError &) {
                // Unread without its location; the refusal below is what counts.
            }
            throw;
        }
    });
    m_app.LogUser(QStringLiteral("Storage place added:"), text);
    // Only the tree is reread; adoptPlaces carries the other counts over.
    reload(false);   // a new place holds nothing; the others keep their counts
    return id;
}

void StorageService::setNode(int id, int parent, const BoxSize &size)
{
    requireWriter();
    const StorageNode *n = node(id);
    if (!n)
        throw CryoError(m_app.L(QStringLiteral("Storage_place_gone")));
    // Refuses putting a place under itself or under any of its descendants, which would close a
    // loop.
    if (parent != 0 && isBelow(parent, id))
        throw CryoError(m_app.L(QStringLiteral("Storage_below_itself")));
    if (size.rows < 0 || size.cols < 0 || size.rows > CellNames::kMaxSide || size.cols > CellNames::kMaxSide
        || (size.rows > 0) != (size.cols > 0))
        throw CryoError(m_app.L(QStringLiteral("Storage_size_invalid")));
    SqlQuery q(m_app.DMod.SQLConnection);
    // Counts the tubes that would fall outside the new size. Shrinking a 9 x 9 box to 8 x 8 counts
    // those in row 8 or column 8; making it a plain place (0 x 0) counts every tube.
    q.setSql(QStringLiteral("select count(*) from PLACEMENT where BOXID = :ID and (BOXROW >= :R or BOXCOL >= :C)"));
    q.bindValue(QStringLiteral("ID"), id);
    q.bindValue(QStringLiteral("R"), size.rows);
    q.bindValue(QStringLiteral("C"), size.cols);
    const int outside = toInt(q.scalar());
    if (outside > 0)
        throw CryoError(m_app.L(QStringLiteral("Storage_shrink_refused")).arg(n->name).arg(outside));
    // UPDATE OR INSERT also gives a location without a STORAGENODE row its first one.
    q.setSql(QStringLiteral("UPDATE OR INSERT INTO STORAGENODE (ID, PARENTID, BOXROWS, BOXCOLS, NAMING) "
                            "VALUES (:ID, :PARENTID, :BOXROWS, :BOXCOLS, :NAMING) MATCHING (ID)"));
    q.bindValue(QStringLiteral("ID"), id);
    q.bindValue(QStringLiteral("PARENTID"), parent > 0 ? QVariant(parent) : QVariant());
    q.bindValue(QStringLiteral("BOXROWS"), size.rows);
    q.bindValue(QStringLiteral("BOXCOLS"), size.cols);
    q.bindValue(QStringLiteral("NAMING"), int(size.naming));
    q.exec();
    m_app.LogUser(QStringLiteral("Storage place changed:"), n->name);
    reload(false);
}

void StorageService::checkRemovable(int locationId)
{
    if (!available())
        return;   // without the tables nothing can lie inside
    SqlQuery q(m_app.DMod.SQLConnection);
    // Child places count only while their location still exists, matching what readPlaces shows.
    // Both counts come in one row from RDB$DATABASE.
    q.setSql(QStringLiteral("select (select count(*) from STORAGENODE n where n.PARENTID = :ID "
                            "and exists (select 1 from LOCATIONS l where l.ID = n.ID)), "
                            "(select count(*) from PLACEMENT p where p.BOXID = :ID) from RDB$DATABASE"));
    q.bindValue(QStringLiteral("ID"), locationId);
    const RowSet r = q.select();
    // An empty result reads as no places and no tubes.
    const int places = r.rowCount() ? int(r.intValue(0, 0)) : 0;
    const int tubes = r.rowCount() ? int(r.intValue(0, 1)) : 0;
    if (places > 0 || tubes > 0)
        throw CryoError(m_app.L(QStringLiteral("Storage_remove_refused")).arg(places).arg(tubes));
}

QString StorageService::recordName(Module module, int recordId)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    SqlQuery q(m_app.DMod.SQLConnection);
    // Table and column come from the module catalogue; only the id is a bound value.
    q.setSql(QStringLiteral("select %1 from %2 where ID = :ID").arg(QLatin1String(m.nameColumn), QLatin1String(m.table)));
    q.bindValue(QStringLiteral("ID"), recordId);
    return q.scalar().toString();
}

QVector<Placement> StorageService::contents(int boxId)
{
    requireReady();
    // Each module's name by its key, so a box reads as few rows as it has tubes.
    QString names;
    QString joins;
    // For modules 1 and 2 the select list gets coalesce(m1.name, m2.name) and one left join per
    // module. Each join matches only rows whose MODULE is that module, so at most one name is
    // non-null; mid(2) below drops the leading comma and blank.
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        const QString alias = QStringLiteral("m%1").arg(int(m.module));
        names += QStringLiteral(", %1.%2").arg(alias, QLatin1String(m.nameColumn));
        joins += QStringLiteral(" left join %1 %2 on p.MODULE = %3 and %2.ID = p.RECORDID")
                     .arg(QLatin1String(m.table), alias)
                     .arg(int(m.module));
    }
    SqlQuery q(m_app.DMod.SQLConnection);
    q.setSql(QStringLiteral("select p.BOXROW, p.BOXCOL, p.MODULE, p.RECORDID, coalesce(%1) from PLACEMENT p%2 "
                            "where p.BOXID = :BOX")
                 .arg(names.mid(2), joins));
    q.bindValue(QStringLiteral("BOX"), boxId);
    const RowSet rows = q.select();
    QVector<Placement> out;
    out.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        // A tube of a module this program does not know names no record it can show.
        const std::optional<Module> module = ModuleCatalog::moduleAt(int(rows.intValue(r, 2)));
        // Rows of an unknown module are left out, so the result can hold fewer tubes than the
        // box's count.
        if (module)
            out.append({boxId, Cell{int(rows.intValue(r, 0)), int(rows.intValue(r, 1))}, *module,
                        int(rows.intValue(r, 3)), rows.text(r, 4)});
    }
    return out;
}

QVector<Placement> StorageService::placesOf(Module module, int recordId)
{
    requireReady();
    SqlQuery q(m_app.DMod.SQLConnection);
    // Ordered by box and cell, so a record's places always come in the same order.
    q.setSql(QStringLiteral("select BOXID, BOXROW, BOXCOL from PLACEMENT where MODULE = :M and RECORDID = :ID "
                            "order by BOXID, BOXROW, BOXCOL"));
    q.bindValue(QStringLiteral("M"), int(module));
    q.bindValue(QStringLiteral("ID"), recordId);
    const RowSet rows = q.select();
    QVector<Placement> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out.append({int(rows.intValue(r, 0)), Cell{int(rows.intValue(r, 1)), int(rows.intValue(r, 2))}, module,
                    recordId, QString()});
    return out;
}

QString StorageService::takenText(int boxId, Cell cell)
{
    // throwTaken ends by throwing CellTakenError, whose message becomes the result; other errors
    // pass on.
    try {
        throwTaken(boxId, cell);
    } catch (const CellTakenError &e) {
        return e.message();
    }
}

void StorageService::throwTaken(int boxId, Cell cell)
{
    SqlQuery q(m_app.DMod.SQLConnection);
    q.setSql(QStringLiteral("select MODULE, RECORDID from PLACEMENT where BOXID = :B and BOXROW = :R and BOXCOL = :C"));
    q.bindValue(QStringLiteral("B"), boxId);
    q.bindValue(QStringLiteral("R"), cell.row);
    q.bindValue(QStringLiteral("C"), cell.col);
    const RowSet r = q.select();
    // With no row or an unknown module, the message uses Strain's module name and shows the record
    // as #id, with id 0 when there was no row.
    const std::optional<Module> taker = r.rowCount() ? ModuleCatalog::moduleAt(int(r.intValue(0, 0))) : std::nullopt;
    const Module module = taker.value_or(Module::Strain);
    const int recordId = r.rowCount() ? int(r.intValue(0, 1)) : 0;
    QString name = taker ? recordName(module, recordId) : QString();
    if (name.isEmpty())
        name = QStringLiteral("#%1").arg(recordId);
    throw CellTakenError(m_app.L(QStringLiteral("Storage_cell_taken"))
                             .arg(placeText(boxId, cell), name,
                                  ModuleCatalog::moduleName(m_app.settings, module)),
                         module, recordId);
}

void StorageService::logChange(const QString &action, Module module, int recordId, const QString &from,
                               const QString &to)
{
    m_app.LogUser(action, QStringLiteral("%1 (%2, ID %3): %4 -> %5")
                              .arg(recordName(module, recordId), ModuleCatalog::moduleName(m_app.settings, module))
                              .arg(recordId)
                              .arg(from.isEmpty() ? QStringLiteral("-") : from,
                                   to.isEmpty() ? QStringLiteral("-") : to));
}

void StorageService::place(Module module, int recordId, int boxId, Cell cell)
{
    requireWriter();
    checkedCell(boxId, cell);
    SqlQuery q(m_app.DMod.SQLConnection);
    q.setSql(QStringLiteral("INSERT INTO PLACEMENT (BOXID, BOXROW, BOXCOL, MODULE, RECORDID) "
                            "VALUES (:B, :R, :C, :M, :ID)"));
    q.bindValue(QStringLiteral("B"), boxId);
    q.bindValue(QStringLiteral("R"), cell.row);
    q.bindValue(QStringLiteral("C"), cell.col);
    q.bindValue(QStringLiteral("M"), int(module));
    q.bindValue(QStringLiteral("ID"), recordId);
    try {
        q.exec();
    } catch (const DbError &e) {
        // A duplicate key means the cell is already taken; throwTaken turns it into a message
        // naming the occupant.
        if (e.isDuplicateKey())
            throwTaken(boxId, cell);
        throw;
    }
    // The box's used count is raised in place rather than rereading all counts.
    if (const auto it = m_places.index.constFind(boxId); it != m_places.index.constEnd())
        ++m_places.nodes[*it].used;
    logChange(QStringLiteral("Storage place:"), module, recordId, QString(), placeText(boxId, cell));
}

void StorageService::move(const Placement &from, int boxId, Cell cell)
{
    requireWriter();
    checkedCell(boxId, cell);
    // The target is checked first; moving a tube onto its own cell then does nothing and logs
    // nothing.
    if (from.box == boxId && from.cell == cell)
        return;
    SqlQuery q(m_app.DMod.SQLConnection);
    // The old place and the record must both still match, so a tube moved or cleared elsewhere
    // updates no row.
    q.setSql(QStringLiteral("UPDATE PLACEMENT SET BOXID = :B, BOXROW = :R, BOXCOL = :C "
                            "WHERE BOXID = :OB AND BOXROW = :OR AND BOXCOL = :OC AND MODULE = :M AND RECORDID = :ID"));
    q.bindValue(QStringLiteral("B"), boxId);
    q.bindValue(QStringLiteral("R"), cell.row);
    q.bindValue(QStringLiteral("C"), cell.col);
    q.bindValue(QStringLiteral("OB"), from.box);
    q.bindValue(QStringLiteral("OR"), from.cell.row);
    q.bindValue(QStringLiteral("OC"), from.cell.col);
    q.bindValue(QStringLiteral("M"), int(from.module));
    q.bindValue(QStringLiteral("ID"), from.recordId);
    int written = 0;
    try {
        written = q.exec();
    } catch (const DbError &e) {
        if (e.isDuplicateKey())
            throwTaken(boxId, cell);
        throw;
    }
    // No row written: the tube is no longer where the caller saw it.
    if (written == 0)
        throw CryoError(m_app.L(QStringLiteral("Storage_tube_moved")).arg(placeText(from.box, from.cell)));
    if (const auto it = m_places.index.constFind(from.box); it != m_places.index.constEnd())
        --m_places.nodes[*it].used;
    if (const auto it = m_places.index.constFind(boxId); it != m_places.index.constEnd())
        ++m_places.nodes[*it].used;
    logChange(QStringLiteral("Storage move:"), from.module, from.recordId, placeText(from.box, from.cell),
              placeText(boxId, cell));
}

void StorageService::clear(const Placement &p)
{
    requireWriter();
    SqlQuery q(m_app.DMod.SQLConnection);
    q.setSql(QStringLiteral("DELETE FROM PLACEMENT WHERE BOXID = :B AND BOXROW = :R AND BOXCOL = :C "
                            "AND MODULE = :M AND RECORDID = :ID"));
    q.bindValue(QStringLiteral("B"), p.box);
    q.bindValue(QStringLiteral("R"), p.cell.row);
    q.bindValue(QStringLiteral("C"), p.cell.col);
    q.bindValue(QStringLiteral("M"), int(p.module));
    q.bindValue(QStringLiteral("ID"), p.recordId);
    // Deletes only that exact tube; zero rows means it was moved or cleared elsewhere since it was
    // read.
    if (q.exec() == 0)
        throw CryoError(m_app.L(QStringLiteral("Storage_tube_moved")).arg(placeText(p.box, p.cell)));
    if (const auto it = m_places.index.constFind(p.box); it != m_places.index.constEnd())
        --m_places.nodes[*it].used;
    logChange(QStringLiteral("Storage clear:"), p.module, p.recordId, placeText(p.box, p.cell), QString());
}

QVector<Placement> StorageService::clearWith(SqlBatch &batch, Module module, int recordId)
{
    // Without the tables there are no tubes to clear, and nothing is added to the batch.
    if (!available())
        return {};
    // The tubes are read before the delete, and the tree is reread only when there are some, so
    // that clearedText can name their places.
    const QVector<Placement> tubes = placesOf(module, recordId);
    if (!tubes.isEmpty())
        reload(false);   // the places' names for the log
    // Also what another installation placed since the reading: no tube is left pointing at nothing.
    batch.run(QStringLiteral("DELETE FROM PLACEMENT WHERE MODULE = :M AND RECORDID = :ID"), {int(module), recordId});
    return tubes;
}

QString StorageService::clearedText(const QVector<Placement> &tubes)
{
    QStringList places;
    for (const Placement &p : tubes) {
        if (const auto it = m_places.index.constFind(p.box); it != m_places.index.constEnd())
            m_places.nodes[*it].used = std::max(0, m_places.nodes[*it].used - 1);
        places << placeText(p.box, p.cell);
    }
    return places.join(QStringLiteral(", "));
}

QVector<Cell> StorageService::freeCells(int boxId, int n)
{
    requireReady();
    const StorageNode &b = box(boxId);
    SqlQuery q(m_app.DMod.SQLConnection);
    q.setSql(QStringLiteral("select BOXROW, BOXCOL from PLACEMENT where BOXID = :B"));
    q.bindValue(QStringLiteral("B"), boxId);
    const RowSet rows = q.select();
    // A 9 x 9 lettered box with A1 and A2 taken and n = 3 gives A3, A4 and A5, the first free
    // cells along the rows. Stored rows outside the box's size are not marked.
    std::vector<char> used(size_t(b.size.cells()), 0);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const int row = int(rows.intValue(r, 0));
        const int col = int(rows.intValue(r, 1));
        if (row >= 0 && row < b.size.rows && col >= 0 && col < b.size.cols)
            used[size_t(row * b.size.cols + col)] = 1;
    }
    QVector<Cell> out;
    // Fewer than n come back when the box has fewer free cells.
    for (int i = 0; i < b.size.cells() && out.size() < n; ++i)
        if (!used[size_t(i)])
            out.append(Cell{i / b.size.cols, i % b.size.cols});
    return out;
}

QVector<int> StorageService::boxesWithFreeCells(int nodeId, int n)
{
    requireReady();
    // The boxes below the place by the index on the parents, each box's tubes
    // counted by the tube table's key; bounded, as a loop written by hand in
    // the database must not hang it.
    SqlQuery q(m_app.DMod.SQLConnection);
    // Depth 0 is the place itself, so a box asked for directly is included, and each step adds
    // children down to 64 levels. The left join makes count(p.BOXID) 0 for an empty box, so a 9 x
    // 9 box holding 70 tubes has 11 free and passes for N up to 11.
    q.setSql(QStringLiteral("with recursive below (ID, DEPTH) as ("
                            "select cast(:NODE as integer), 0 from RDB$DATABASE "
                            "union all "
                            "select n.ID, below.DEPTH + 1 from below join STORAGENODE n on n.PARENTID = below.ID "
                            "where n.ID <> below.ID and below.DEPTH < 64) "
                            "select b.ID from (select distinct ID from below) u "
                            "join STORAGENODE b on b.ID = u.ID "
                            "join LOCATIONS l on l.ID = b.ID "
                            "left join PLACEMENT p on p.BOXID = b.ID "
                            "where b.BOXROWS > 0 and b.BOXCOLS > 0 "
                            "group by b.ID, b.BOXROWS, b.BOXCOLS "
                            "having b.BOXROWS * b.BOXCOLS - count(p.BOXID) >= :N"));
    q.bindValue(QStringLiteral("NODE"), nodeId);
    q.bindValue(QStringLiteral("N"), n);
    const RowSet rows = q.select();
    QVector<int> boxes;
    boxes.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r)
        boxes << int(rows.intValue(r, 0));
    return boxes;
}

QVector<int> StorageService::placesBelow(int id) const
{
    QVector<int> out;
    QVector<int> stack{id};
    // Bounded: each place once even if the held parents were to loop.
    while (!stack.isEmpty() && out.size() <= m_places.nodes.size()) {
        const int next = stack.takeLast();
        // When the walk starts from the top (id 0), 0 itself is left out, so only real places are
        // listed.
        if (next != 0 || id != 0)
            out << next;
        const auto it = m_places.children.constFind(next);
        if (it != m_places.children.constEnd())
            for (auto child = it->crbegin(); child != it->crend(); ++child)
                stack << *child;
    }
    return out;
}

std::optional<StorageService::FreeRun> StorageService::freeCellsUnder(int nodeId, int n)
{
    // The database picks the boxes with enough free cells; the held tree then orders them.
    const QVector<int> fitting = boxesWithFreeCells(nodeId, n);
    if (fitting.isEmpty())
        return std::nullopt;
    // The first in the tree's order; a box placed since the tree was read is
    // read with it.
    if (std::any_of(fitting.begin(), fitting.end(), [&](int box) { return !node(box); }))
        reload(false);
    // ordered keeps the tree's preorder, so the first fitting box is the one shown first under the
    // place.
    const QSet<int> fits(fitting.begin(), fitting.end());
    QVector<int> ordered;
    for (int id : placesBelow(nodeId))
        if (fits.contains(id))
            ordered << id;
    // Another installation may fill a box meanwhile: the next one then.
    for (int box : std::as_const(ordered)) {
        if (!node(box))
            continue;
        // freeCells reads the box again. If another installation filled it since, fewer than n
        // come back and the next box is tried.
        QVector<Cell> cells = freeCells(box, n);
        if (cells.size() >= n)
            return FreeRun{box, cells};
    }
    return std::nullopt;
}

QVector<qint64> StorageService::recordsAt(Module module, const QString &text, int limit)
{
    QVector<qint64> ids;
    try {
        // A text without a box part, or a database without the tables, finds nothing.
        const PlaceText place = splitPlaceText(text);
        if (place.box.isEmpty() || !available())
            return ids;
        // The tree is reread so that boxes made elsewhere are found by name.
        reload(false);
        const QString wanted = normalisedBoxName(place.box);
        QVector<int> boxes;
        // Each place with the wanted name contributes itself, if it is a box, and every box below
        // it; the size check bounds the recursion.
        std::function<void(int)> addBoxes = [&](int id) {
            if (const StorageNode *n = node(id); n && n->size.isBox())
                boxes << id;
            for (int child : children(id))
                if (boxes.size() <= m_places.nodes.size())
                    addBoxes(child);
        };
        for (const StorageNode &n : m_places.nodes)
            if (normalisedBoxName(n.name) == wanted)
                addBoxes(n.id);
        SqlQuery q(m_app.DMod.SQLConnection);
        const auto collect = [&](const RowSet &rows) {
            for (int r = 0; r < rows.rowCount() && ids.size() < limit; ++r)
                if (!ids.contains(rows.intValue(r, 0)))
                    ids << rows.intValue(r, 0);
        };
        if (boxes.isEmpty()) {
            // "C4" alone: that cell of every lettered box.
            const std::optional<Cell> cell =
                place.cell.isEmpty() ? CellNames::parse({CellNames::kMaxSide, CellNames::kMaxSide}, place.box)
                                     : std::nullopt;
            if (!cell)
                return ids;
            // "C4" gives row 2 and column 3, and the query takes the records at that cell in
            // lettered boxes (NAMING 0), at most limit of them.
            q.setSql(QStringLiteral("select first %1 p.RECORDID from PLACEMENT p join STORAGENODE n on n.ID = p.BOXID "
                                    "where p.MODULE = :M and p.BOXROW = :R and p.BOXCOL = :C and n.NAMING = 0")
                         .arg(limit));
            q.bindValue(QStringLiteral("M"), int(module));
            q.bindValue(QStringLiteral("R"), cell->row);
            q.bindValue(QStringLiteral("C"), cell->col);
            collect(q.select());
            return ids;
        }
        // Stops once limit ids are collected. collect also skips ids already found, since one
        // record may sit in several boxes.
        for (int box : boxes) {
            if (ids.size() >= limit)
                break;
            std::optional<Cell> cell;
            if (!place.cell.isEmpty()) {
                // Each box parses the cell in its own scheme and boxes where it names no cell are
                // skipped, so "22" matches only numbered boxes with at least 22 cells.
                cell = CellNames::parse(node(box)->size, place.cell);
                if (!cell)
                    continue;
            }
            q.setSql(cell ? QStringLiteral("select RECORDID from PLACEMENT where BOXID = :B and BOXROW = :R "
                                           "and BOXCOL = :C and MODULE = :M")
                          : QStringLiteral("select RECORDID from PLACEMENT where BOXID = :B and MODULE = :M"));
            q.bindValue(QStringLiteral("B"), box);
            q.bindValue(QStringLiteral("M"), int(module));
            if (cell) {
                q.bindValue(QStringLiteral("R"), cell->row);
                q.bindValue(QStringLiteral("C"), cell->col);
            }
            collect(q.select());
        }
    } catch (const DbError &e) {
        // A lost connection is the search's to report; anything else about
        // places leaves the search to what the texts hold.
        if (e.isConnectionLost())
            throw;
    } catch (const CryoError &) {
        // A search finds what the texts hold; a place it cannot read adds nothing.
    }
    return ids;
}
