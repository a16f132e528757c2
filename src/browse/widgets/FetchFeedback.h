#pragma once

#include <QObject>
#include <QPointer>

class AppContext;
class QProgressDialog;
class QWidget;
class UserInterface;

// What the user sees of the lists' background reading: a progress window
// while a command waits for a whole list, and the message of a reading that
// failed part-way (the rows that arrived stay in the grid).
class FetchFeedback : public QObject
{
    Q_OBJECT

public:
    FetchFeedback(AppContext &app, UserInterface &ui, QWidget *window, QObject *parent = nullptr);
    ~FetchFeedback() override;

private:
    void waiting(int rows, bool done);

    AppContext &m_app;
    QPointer<QWidget> m_window;
    QProgressDialog *m_progress = nullptr;
};
