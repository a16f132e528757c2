#pragma once

#include <array>

// The five record modules by number; where a position is meant (search
// targets, settings keys, arrays of the main window) the number is the value.
// Note that the data module's chains keep another order.
enum class Module { Strain = 0, Oligo = 1, Plasmid = 2, Antibody = 3, Inventory = 4 };

constexpr int moduleCount = 5;
// In module order.
constexpr std::array<Module, moduleCount> allModules{Module::Strain, Module::Oligo, Module::Plasmid,
                                                     Module::Antibody, Module::Inventory};
