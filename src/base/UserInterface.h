#pragma once

#include <QString>
#include <optional>

// Every message box, question, file dialog and text prompt goes through this,
// so commands can be driven by script in tests.
class UserInterface
{
public:
    struct FileRequest
    {
        QString title;
        QString filter;          // e.g. "Cryoledger database|*.fdb"
        QString defaultSuffix;   // e.g. "fdb"
        QString startFolder;     // empty: the process's current folder
        bool mustExist = false;
    };

    // A save that met a record another installation changed meanwhile.
    enum class ConflictChoice {
        KeepMine,   // keep the fields the user changed, take the others' values for the rest, save again
        Reload,     // show the record as stored now
        Back        // back to the dialog as it was, nothing written
    };
    struct ConflictQuestion
    {
        QString text;       // what happened, the fields changed, the question
        QString keepMine;   // button captions
        QString reload;
        QString back;
    };

    virtual ~UserInterface() = default;

    virtual void showMessage(const QString &text) = 0;
    // The standard error box.
    virtual void showError(const QString &text) = 0;
    virtual bool askYesNo(const QString &text) = 0;
    // nullopt when the user cancels; an empty string is a possible answer.
    virtual std::optional<QString> openFileName(const FileRequest &request) = 0;
    virtual std::optional<QString> saveFileName(const FileRequest &request) = 0;
    virtual ConflictChoice chooseOnConflict(const ConflictQuestion &question) = 0;
    virtual std::optional<QString> promptText(const QString &caption, const QString &prompt,
                                              const QString &preset, bool masked) = 0;
};
