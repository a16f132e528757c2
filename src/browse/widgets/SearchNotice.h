#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class Dataset;
class QLabel;
class QPushButton;
class QTableView;

// The strip over a grid while a search is in force: what was searched for,
// how many records the grid shows, and a button back to all records. When
// nothing matches, the grid itself says so.
class SearchNotice : public QWidget
{
    Q_OBJECT

public:
    // Whole phrases; the search text and the count stand after their labels.
    struct Texts
    {
        QString searchLabel;   // "Search:"
        QString countLabel;    // "Records shown:"
        QString noMatch;       // said in the grid when nothing matches
        QString showAll;       // the button
    };

    SearchNotice(QTableView *grid, QWidget *parent);

    void setTexts(const Texts &texts);
    // An empty text: no search in force, nothing shown. The counts follow the
    // dataset as its rows arrive.
    void setSearch(const QString &text, Dataset *rows);
    QString searchText() const { return m_text; }

    QLabel *statusLabel() const { return m_status; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    QPushButton *showAllButton() const { return m_showAll; }

signals:
    void showAllClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void placeNoMatch();

    QTableView *m_grid;
    // Compared only: the grid is half gone when its viewport's last events come.
    QWidget *m_viewport = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_noMatch = nullptr;
    QPushButton *m_showAll = nullptr;
    Texts m_texts;
    QString m_text;
    QPointer<Dataset> m_rows;
};
