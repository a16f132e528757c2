#pragma once

#include "base/CryoError.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class AppSettings;

// The printed code: a square 2D symbol that fits a 10 mm label, or a 1D code
// for scanners that read only those.
enum class Symbology { DataMatrix, QrCode, Code128 };

// A label stock as data: its page, where the first label sits, the step from
// label to label, and how many across and down. Lengths in mm. A roll for a
// thermal printer is a page the size of one label.
struct LabelLayout
{
    QString name;              // shipped: a fixed key ("A4-65"); a lab's: as the lab named it
    bool shipped = false;
    double pageWidth = 210, pageHeight = 297;
    double labelWidth = 0, labelHeight = 0;
    double left = 0, top = 0;          // the first label's top-left corner
    double pitchX = 0, pitchY = 0;     // from one label's corner to the next one's
    int columns = 1, rows = 1;
    Symbology symbology = Symbology::DataMatrix;

    int perPage() const { return columns * rows; }
    // The label at a place of a page, counted across then down from 0.
    QRectF labelRect(int place) const;
    // What is wrong with the measures, empty when nothing is: every label on
    // its page, none overlapping, sizes that a code fits.
    QString problem() const;
};

// A lab's layout that cannot be stored: the text key says why.
class LayoutError : public CryoError
{
public:
    explicit LayoutError(const QString &textKey) : CryoError(textKey), m_key(textKey) {}
    const QString &textKey() const { return m_key; }

private:
    QString m_key;
};

namespace LabelLayouts {
// The stocks shipped with the program: A4 with 65, 40, 24 and 21 labels, US
// Letter with 30 and 80, tube rolls of 25 x 10 and 33 x 13 mm and a box lid.
const QVector<LabelLayout> &shipped();
// As a settings entry and back; nothing for an entry that is damaged.
QString toText(const LabelLayout &layout);
std::optional<LabelLayout> fromText(const QString &text);
// The shipped ones, then the lab's own from the settings file. A stored
// layout under a shipped name, or a damaged one, is passed over.
QVector<LabelLayout> all(AppSettings &settings);
std::optional<LabelLayout> find(AppSettings &settings, const QString &name);
// Stores a lab's layout in place of its own named replacing (an edit, maybe
// renamed), else as a new one. Throws LayoutError for a shipped name, the
// name of another of the lab's, or measures that do not hold together.
void save(AppSettings &settings, const LabelLayout &layout, const QString &replacing = QString());
// Removes a lab's layout; a shipped one cannot be removed (LayoutError).
void remove(AppSettings &settings, const QString &name);
}
