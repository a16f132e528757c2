#pragma once

#include "base/UserInterface.h"

// The interactive implementation: Qt message boxes, file dialogs and input
// dialogs, parented to whichever window is active.
class WidgetUserInterface : public UserInterface
{
public:
    static const QString &windowTitle();

    // "Caption|*.ext" pairs, as the commands write them, into Qt's
    // "Caption (*.ext)" form; "a|*.x;*.y|b|*.z" gives "a (*.x *.y);;b (*.z)".
    static QString qtFilter(const QString &filter);

    void showMessage(const QString &text) override;
    void showError(const QString &text) override;
    bool askYesNo(const QString &text) override;
    ConflictChoice chooseOnConflict(const ConflictQuestion &question) override;
    std::optional<QString> openFileName(const FileRequest &request) override;
    std::optional<QString> saveFileName(const FileRequest &request) override;
    std::optional<QString> promptText(const QString &caption, const QString &prompt,
                                      const QString &preset, bool masked) override;

private:
    std::optional<QString> runFileDialog(const FileRequest &request, bool save);
};
