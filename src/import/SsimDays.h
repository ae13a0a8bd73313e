#pragma once

#include <QString>

// The days a leg is flown, from SSIM's days of operation (seven positions Monday first, the
// day's digit 1..7 on a day flown, blank otherwise) to the periodicity our legs keep
// (TRECHO.PERIODICIDADE: seven "0"/"1", Sunday first, "1" on a day flown).
class SsimDays
{
public:
    // `daysOfOperation` as SsimReader hands it on (already checked): "1 3 5 7" gives "1101010".
    static QString periodicity(const QString& daysOfOperation);
};
