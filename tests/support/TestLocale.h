#pragma once

#include <QString>

// The locale a test program runs its outputs in: the one its registration names
// (KIV_TEST_LOCALE, set by kiv_add_tests' LOCALES), else C.UTF-8. A locale the suite asks
// for and the machine lacks is a failure, never a skip: outputs that break only in the
// Brazilian locale must not pass on a machine that cannot show them.
QString testLocale();

// Ends the test program, saying which locale is missing and that scripts/setup generates
// it, unless the C library knows `name`.
void requireLocale(const QString& name);
