/*
 * Builds the page a module shows in place of an empty grid: a column of heading, description and
 * first-steps texts with "add new" and "import" buttons, plus a species hint and button when the
 * module has a species column. The constructor builds every widget, with object names formed from
 * the module's prefix, but sets no text. setTexts fills all texts later from a caller's key
 * lookup, and setSpeciesMissing shows or hides the species part. The buttons only emit signals;
 * nothing here acts on them.
 */
#include "browse/widgets/ModuleGuide.h"
#include "browse/widgets/ModulePageLook.h"

#include "data/ModuleCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The size is set in pixels, not points, so the guide keeps the same pixel measures as the fixed
// button sizes below.
QFont tahoma(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Object names carry the module's prefix: names are unique in the window.
QLabel *makeText(QWidget *parent, const QString &name, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);   // texts come from files; nothing in them is markup
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFont(tahoma(13));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(150, 37);
    return button;
}

} // namespace

QString ModuleGuide::descriptionKey(Module module)
{
    // The key is the guideTextKey in the module's ModulePageLook entry.
    return QString::fromLatin1(ModulePageLook::of(module).guideTextKey);
}

ModuleGuide::ModuleGuide(Module module, QWidget *parent)
    : QWidget(parent), m_module(module)
{
    const ModuleDesc &desc = ModuleCatalog::module(module);
    const QString prefix = QString::fromLatin1(desc.prefix);
    setObjectName(prefix + QStringLiteral("Guide"));
    // The base colour (white in the platform look), following the theme.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    // A column of readable width in the middle of the page.
    auto *column = new QWidget(this);
    // The text column never grows past 560 pixels; the stretches of the outer layouts place it
    // within the page.
    column->setMaximumWidth(560);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_heading = makeText(column, prefix + QStringLiteral("GuideHeading"), tahoma(20, true));
    m_description = makeText(column, prefix + QStringLiteral("GuideDescription"), tahoma(14));
    m_firstSteps = makeText(column, prefix + QStringLiteral("GuideFirstSteps"), tahoma(14));
    layout->addWidget(m_heading);
    layout->addWidget(m_description);
    layout->addWidget(m_firstSteps);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_addNew = makeButton(column, prefix + QStringLiteral("GuideAddNewButton"));
    m_import = makeButton(column, prefix + QStringLiteral("GuideImportButton"));
    buttons->addWidget(m_addNew);
    buttons->addWidget(m_import);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Records numbered per species need a species first.
    if (desc.speciesColumn) {
        m_speciesHint = makeText(column, prefix + QStringLiteral("GuideSpeciesHint"), tahoma(14));
        m_addSpecies = makeButton(column, prefix + QStringLiteral("GuideAddSpeciesButton"));
        layout->addSpacing(8);
        layout->addWidget(m_speciesHint);
        layout->addWidget(m_addSpecies, 0, Qt::AlignLeft);
        connect(m_addSpecies, &QPushButton::clicked, this, &ModuleGuide::addSpeciesRequested);
        // Built hidden; only setSpeciesMissing(true) shows the hint and its button.
        setSpeciesMissing(false);
    }

    // Horizontal stretch 1:4:1 keeps margins on both sides of the column. In the middle layout the
    // spare height splits 1:2 above and below, so with 300 spare pixels, 100 go above and 200
    // below, and the column sits above the centre.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(column);
    middle->addStretch(2);
    outer->addLayout(middle, 4);
    outer->addStretch(1);

    // Each signal carries m_module, so a receiver connected to several guides can tell which
    // module asked.
    connect(m_addNew, &QPushButton::clicked, this, [this] { emit addNewRequested(m_module); });
    connect(m_import, &QPushButton::clicked, this, [this] { emit importRequested(m_module); });
}

// Every call overwrites every text, so it can be repeated. The buttons' accessible names are
// copied after their texts are set, so they use the same language.
void ModuleGuide::setTexts(const TextLookup &text, const QString &moduleName)
{
    m_heading->setText(moduleName);
    m_description->setText(text(descriptionKey(m_module)));
    m_firstSteps->setText(text(QStringLiteral("guide_first_steps")));
    m_addNew->setText(text(QStringLiteral("Add_new")));
    m_import->setText(text(QStringLiteral("Import_data")));
    m_addNew->setAccessibleName(m_addNew->text());
    m_import->setAccessibleName(m_import->text());
    setAccessibleName(moduleName);
    setAccessibleDescription(m_description->text());
    // Only guides built with a species part have these widgets.
    if (m_addSpecies) {
        m_speciesHint->setText(text(QStringLiteral("guide_species_first")));
        m_addSpecies->setText(text(QStringLiteral("Add_a_species_first")));
        m_addSpecies->setAccessibleName(m_addSpecies->text());
    }
}

void ModuleGuide::setSpeciesMissing(bool missing)
{
    // A guide built without a species part ignores the call.
    if (!m_addSpecies)
        return;
    m_speciesHint->setVisible(missing);
    m_addSpecies->setVisible(missing);
}
