#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// The field forms of SSIM's fixed-width records, read and written alike: dates as DDMMMYY
// ("05JAN27"; "00XXX00" an open end), times as HHMM, UTC offsets as +HHMM/-HHMM. Columns
// count from 1 as the format's tables do. A reading either gives the value or, in `fault`,
// why the text is not one (in the words the import's problems use).
class SsimFields
{
public:
    // The text of columns `from`..`to` (1-based, inclusive) of a 200-character record.
    static QByteArray columns(const QByteArray& record, int from, int to)
    {
        return record.mid(from - 1, to - from + 1);
    }

    // A date; "00XXX00" gives QDate() where `openAllowed` (the end of an open period).
    static std::optional<QDate> date(const QByteArray& text, bool openAllowed, QString* fault);
    static std::optional<QTime> time(const QByteArray& text, QString* fault);
    static bool utcOffset(const QByteArray& text, QString* fault);

    static QByteArray dateText(const QDate& date); // QDate() gives "00XXX00"
    static QByteArray timeText(const QTime& time);
};
