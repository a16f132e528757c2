/*
 * Writes and reads the code a label carries: "CL:", a module letter, a colon and the record's ID.
 * format() builds it. isPrefix() accepts every leading part of such a code, so a scanner's input
 * can be gathered one keystroke at a time. parse() accepts only a whole code, using isPrefix() to
 * check the form before it reads the number.
 */
#include "labels/LabelKey.h"

namespace {

const QLatin1String kLead("CL:");
// Enough for any ID the database can hand out.
constexpr int maxDigits = 18;

// The module's letter in the code. Printed labels keep it for ever: never
// change one.
char letterOf(Module module)
{
    switch (module) {
    case Module::Strain: return 'S';
    case Module::Oligo: return 'O';
    case Module::Plasmid: return 'P';
    case Module::Antibody: return 'A';
    case Module::Inventory: return 'I';
    }
    return '?';
}

std::optional<Module> moduleOf(QChar letter)
{
    for (Module m : allModules)
        if (letter == QLatin1Char(letterOf(m)))
            return m;
    return std::nullopt;
}

}

QString LabelKey::format(Module module, qint64 id)
{
    return kLead + QLatin1Char(letterOf(module)) + QLatin1Char(':') + QString::number(id);
}

bool LabelKey::isPrefix(QStringView text)
{
    // Compares only as much of the lead as the text has, so "C" and "CL" pass as prefixes.
    const int lead = int(qMin<qsizetype>(text.size(), kLead.size()));
    if (text.left(lead) != kLead.left(lead))
        return false;
    if (text.size() <= kLead.size())
        return true;
    if (!moduleOf(text[kLead.size()]))
        return false;
    if (text.size() == kLead.size() + 1)
        return true;
    if (text[kLead.size() + 1] != QLatin1Char(':'))
        return false;
    const QStringView digits = text.mid(kLead.size() + 2);
    // A leading zero is refused, so each ID has one spelling and "CL:S:0" never forms; 18 digits
    // always fit in a qint64.
    if (digits.size() > maxDigits || digits.startsWith(QLatin1Char('0')))
        return false;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<LabelKey::Record> LabelKey::parse(QStringView text)
{
    text = text.trimmed();
    // The three characters past the lead are the letter, the colon and at least one digit;
    // isPrefix() has already checked that all the rest are digits.
    if (!isPrefix(text) || text.size() < kLead.size() + 3)
        return std::nullopt;
    bool ok = false;
    const qint64 id = text.mid(kLead.size() + 2).toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return Record{*moduleOf(text[kLead.size()]), id};
}
