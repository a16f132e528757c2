#pragma once

#include "data/SqlQuery.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A list's statement as the program composes it: the rows of one table that
// meet every condition, in an order. Kept as a structure from the composer to
// the dataset, so a list held in memory can tell which of its rows another
// statement selects, and in which order, without reading SQL back.
struct ListStatement
{
    // column = value: a whole number written into the text, or bound to param when it has one.
    struct Equals
    {
        QString column;
        QVariant value;
        QString param;
        bool operator==(const Equals &o) const
        {
            return column == o.column && value == o.value && param == o.param;
        }
    };
    // UPPER(column) LIKE UPPER(pattern) for one of the columns at least; a
    // number column is compared as its decimal text.
    struct Searched
    {
        QString column;
        bool number = false;
        bool operator==(const Searched &o) const { return column == o.column && number == o.number; }
    };

    QString table;
    QVector<Equals> equals;
    QVector<Searched> searched;   // none: no text test
    QString pattern;              // bound as patternParam; "%" and "_" are wildcards
    QString condition;            // any further condition, as SQL: memory cannot test it
    // Records selected beside the searched columns' hits (their tubes lie at
    // the place the search text names); memory leaves such a search to the database.
    QVector<qint64> orIds;
    QStringList order;            // upper case; empty: the order of the stored records

    static const QString &patternParam();
    // The pattern's width in characters, search text and its two "%" included.
    static constexpr int kPatternChars = 512;
    static ListStatement ordered(const QString &table, const QStringList &order);

    QString where() const;   // the condition, empty when there is none
    QString sql() const;
    // The parameters in the order the text names them first.
    Bindings bindings() const;
    // Selects the same rows as other (perhaps ordered otherwise).
    bool sameRows(const ListStatement &other) const;
    // Every row this statement selects is one that wider selects too, as far
    // as the conditions alone tell.
    bool narrows(const ListStatement &wider) const;
    bool operator==(const ListStatement &o) const { return sameRows(o) && order == o.order; }
};
