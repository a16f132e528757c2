/*
 * Alternates show and save, returning true on the first save that succeeds and false on cancel.
 */
#include "base/widgets/DialogLoop.h"

#include <QDialog>

bool showUntilSaved(const std::function<int()> &show, const std::function<bool()> &save)
{
    while (show() == QDialog::Accepted) {
        if (save())
            return true;
    }
    return false;
}
