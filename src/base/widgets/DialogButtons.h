#pragma once

#include <QList>

class QDialogButtonBox;
class QWidget;

// Small helpers that keep every dialog's buttons and focus chain alike.
namespace DialogButtons {

// The box's buttons in the order the platform lays them out.
QList<QWidget *> inVisualOrder(const QDialogButtonBox *box);

// Tab goes from each widget to the next, in the given order.
void chainTabOrder(const QList<QWidget *> &order);

} // namespace DialogButtons
