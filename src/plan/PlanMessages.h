#pragma once

#include <QStringList>

// The message list of the plan screen's msgPadrao: the 24 "key|text" lines, in order.
// The screen replaces the inherited list with it whole; the first five lines are read by the
// base report screen only.
QStringList planMessageLines();
