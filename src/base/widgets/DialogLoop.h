#pragma once

#include <functional>

// Shows a dialog until it is cancelled or save() takes what it holds. show()
// runs the dialog and returns its result; save() runs on each OK. A save that
// refuses the input has told the user why and returns false: the dialog comes
// back with everything typed. True when the input was taken.
bool showUntilSaved(const std::function<int()> &show, const std::function<bool()> &save);
