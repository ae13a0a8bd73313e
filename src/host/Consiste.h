#pragma once

#include "base/HostError.h"

#include <QString>
#include <QVariant>

// A failure whose message the user has already been shown (by MensErro or by the result
// check): it ends the action like any failure, and the host shows nothing more for it.
class ReportedError : public HostError
{
public:
    using HostError::HostError;
};

// Shows `text` as an error through the host's message service. With `stop` set it does not
// return: it ends the current action with a ReportedError.
void MensErro(const QString& text, bool stop);

// The result check of every server reply but PrxCodigo's. A reply is a variant array
// [status, message, payload...]; status 0 is success and `index` 0 selects the first payload
// element, which is returned. A refused reply shows its message when `show` is set and ends
// the action (ReportedError); without `show` it ends the action with a HostError carrying
// the message. A reply that is no such array is a failure too.
QVariant CheckResultServ(const QVariant& reply, bool show, int index);

// Fills a short code on the left with "0" up to n characters, after trimming blanks;
// a longer code is left as it is.
QString Ajusta(const QString& code, int n);

// True for a text that is empty or holds only blanks.
bool EmptyString(const QString& text);
