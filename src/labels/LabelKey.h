#pragma once

#include "data/Module.h"

#include <QString>
#include <QStringView>
#include <optional>

// The code a label carries: "CL:<module letter>:<ID>", e.g. CL:S:12345 for
// the strain with ID 12345. The ID, not the number or the name, so the code
// stays right when a record is renamed or renumbered.
namespace LabelKey {

struct Record
{
    Module module;
    qint64 id;
    bool operator==(const Record &o) const { return module == o.module && id == o.id; }
};

QString format(Module module, qint64 id);
// The record a code names: exactly the form format() writes (blanks around
// it aside); nothing for anything else.
std::optional<Record> parse(QStringView text);
// True while text can still grow into a code: a scanner's keystrokes so far.
bool isPrefix(QStringView text);

}
