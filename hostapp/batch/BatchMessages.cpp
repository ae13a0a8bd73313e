/*
 * Prints messages to standard error in UTF-8, comparing errors by their exact text and letting
 * notices repeat freely.
 */
#include "batch/BatchMessages.h"

#include <cstdio>

void BatchMessages::showError(const QString& text)
{
    if (m_errorsShown.contains(text))
        return;
    m_errorsShown.insert(text);
    std::fprintf(stderr, "erro: %s\n", text.toUtf8().constData());
}

void BatchMessages::showInformation(const QString& text)
{
    std::fprintf(stderr, "aviso: %s\n", text.toUtf8().constData());
}
