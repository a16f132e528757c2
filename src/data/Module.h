#pragma once

#include <array>
#include <cstddef>

// The five record modules by number; where a position is meant (search
// targets, settings keys, arrays of the main window) the number is the value.
// Note that the data module's chains keep another order.
enum class Module { Strain = 0, Oligo = 1, Plasmid = 2, Antibody = 3, Inventory = 4 };

constexpr int moduleCount = 5;
// In module order.
constexpr std::array<Module, moduleCount> allModules{Module::Strain, Module::Oligo, Module::Plasmid,
                                                     Module::Antibody, Module::Inventory};

// One entry per module, made once from describe(module) and looked up by
// module. Each layer keeps its own facts of the modules in one of these; a
// describe() with a switch over Module gets the compiler's warning when a
// module is left out.
template <typename T>
class ModuleTable
{
public:
    template <typename Describe>
    explicit ModuleTable(Describe describe)
    {
        for (Module m : allModules)
            m_entries[std::size_t(m)] = describe(m);
    }
    const T &operator[](Module module) const { return m_entries[std::size_t(module)]; }

private:
    std::array<T, moduleCount> m_entries{};
};
