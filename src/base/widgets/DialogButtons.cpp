#include "base/widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QPushButton>

namespace DialogButtons {

QList<QWidget *> inVisualOrder(const QDialogButtonBox *box)
{
    // The box orders its layout by the platform's rules; its button list is
    // only the order of adding.
    QList<QWidget *> order;
    const QLayout *layout = box->layout();
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (auto *button = qobject_cast<QAbstractButton *>(layout->itemAt(i)->widget()))
            order << button;
    }
    return order;
}

void chainTabOrder(const QList<QWidget *> &order)
{
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

} // namespace DialogButtons
