#pragma once

// What assistive technology reads for the program's controls.
namespace AccessibleNames {

// Makes a combo box with an accessible name of its own read by that name (its
// label), with its current entry as its value. Without it a combo box on Linux
// is read by its current entry alone. Call once, after the application object.
void install();

} // namespace AccessibleNames
