#pragma once

#include "base/UserInterface.h"

#include <QQueue>
#include <QStringList>
#include <QVariant>

// Answers questions, file dialogs and prompts from a script, and records what
// was shown, so commands run headless.
class ScriptedUi : public UserInterface
{
public:
    QStringList messages;   // showMessage texts
    QStringList errors;     // showError texts
    QStringList questions;  // askYesNo texts
    QStringList conflicts;  // chooseOnConflict texts

    QQueue<bool> yesNoAnswers;                      // default: No
    QQueue<std::optional<QString>> fileAnswers;     // default: cancel
    QQueue<std::optional<QString>> promptAnswers;   // default: cancel
    QQueue<ConflictChoice> conflictAnswers;         // default: back to the dialog

    void showMessage(const QString &text) override { messages << text; }
    void showError(const QString &text) override { errors << text; }
    bool askYesNo(const QString &text) override
    {
        questions << text;
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
    }
    ConflictChoice chooseOnConflict(const ConflictQuestion &question) override
    {
        conflicts << question.text;
        return conflictAnswers.isEmpty() ? ConflictChoice::Back : conflictAnswers.dequeue();
    }
    std::optional<QString> openFileName(const FileRequest &) override { return nextFile(); }
    std::optional<QString> saveFileName(const FileRequest &) override { return nextFile(); }
    std::optional<QString> promptText(const QString &, const QString &, const QString &, bool) override
    {
        return promptAnswers.isEmpty() ? std::nullopt : promptAnswers.dequeue();
    }

private:
    std::optional<QString> nextFile() { return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue(); }
};
