/*
 * Shows the program's messages, questions and file and text prompts as modal Qt dialogs, each
 * titled with the program name and parented to the active window. Opening and saving share one
 * file-dialog routine, which first turns the commands' pipe-separated filter into Qt's form. Every
 * prompt answers std::nullopt when it is cancelled.
 */
#include "app/widgets/WidgetUserInterface.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {

QWidget *dialogParent()
{
    // May be null when no window of the program is active; the dialogs then open as windows of
    // their own.
    return QApplication::activeWindow();
}

} // namespace

const QString &WidgetUserInterface::windowTitle()
{
    static const QString title = QStringLiteral("Cryoledger Laboratory Manager");
    return title;
}

QString WidgetUserInterface::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Walks caption/pattern pairs. With "Text|*.txt; *.csv|All" the parts are Text, "*.txt; *.csv"
    // and All. The pair gives "Text (*.txt *.csv)", with empty patterns from a doubled semicolon
    // skipped. The odd trailing All is added below, so the result is "Text (*.txt *.csv);;All".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << pattern.trimmed();
        entries << parts.at(i).trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                       + QLatin1Char(')');
    }
    // A caption without patterns is still better shown than dropped.
    if (parts.size() % 2 == 1 && !parts.last().trimmed().isEmpty())
        entries << parts.last().trimmed();
    // An empty filter splits into one empty part and so yields an empty string.
    return entries.join(QStringLiteral(";;"));
}

void WidgetUserInterface::showMessage(const QString &text)
{
    QMessageBox::information(dialogParent(), windowTitle(), text);
}

void WidgetUserInterface::showError(const QString &text)
{
    QMessageBox::critical(dialogParent(), windowTitle(), text);
}

bool WidgetUserInterface::askYesNo(const QString &text)
{
    return QMessageBox::question(dialogParent(), windowTitle(), text,
                                 QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

UserInterface::ConflictChoice WidgetUserInterface::chooseOnConflict(const ConflictQuestion &question)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), question.text, QMessageBox::NoButton, dialogParent());
    // The roles put the buttons in the platform's order. The choice is read back by comparing
    // button pointers, not from the result of exec().
    QPushButton *keep = box.addButton(question.keepMine, QMessageBox::AcceptRole);
    QPushButton *reload = box.addButton(question.reload, QMessageBox::ResetRole);
    QPushButton *back = box.addButton(question.back, QMessageBox::RejectRole);
    keep->setAccessibleName(question.keepMine);
    reload->setAccessibleName(question.reload);
    back->setAccessibleName(question.back);
    // Enter keeps what was typed; Escape loses nothing either.
    box.setDefaultButton(keep);
    box.setEscapeButton(back);
    box.exec();
    // Closing the box with Escape reports the escape button as clicked, so that path also ends in
    // Back.
    if (box.clickedButton() == keep)
        return ConflictChoice::KeepMine;
    if (box.clickedButton() == reload)
        return ConflictChoice::Reload;
    return ConflictChoice::Back;
}

std::optional<QString> WidgetUserInterface::openFileName(const FileRequest &request)
{
    return runFileDialog(request, false);
}

std::optional<QString> WidgetUserInterface::saveFileName(const FileRequest &request)
{
    return runFileDialog(request, true);
}

std::optional<QString> WidgetUserInterface::runFileDialog(const FileRequest &request, bool save)
{
    const QString folder = request.startFolder.isEmpty() ? QDir::currentPath() : request.startFolder;
    QFileDialog dialog(dialogParent(), request.title, folder, qtFilter(request.filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // With mustExist unset, the dialog also accepts a name that does not exist yet.
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    // Only the first selection is used, and it comes back with the platform's separators.
    return QDir::toNativeSeparators(files.first());
}

std::optional<QString> WidgetUserInterface::promptText(const QString &caption, const QString &prompt,
                                                       const QString &preset, bool masked)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(dialogParent(), caption, prompt,
                                                 masked ? QLineEdit::Password : QLineEdit::Normal,
                                                 preset, &ok);
    // Cancelling gives nullopt, while an accepted empty field gives an empty string, so callers
    // can tell the two apart.
    if (!ok)
        return std::nullopt;
    return answer;
}
