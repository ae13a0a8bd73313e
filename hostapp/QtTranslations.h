#pragma once

#include <QLocale>

/** Puts Qt's own texts (the buttons and labels of the print, page set-up, file and preview
 *  dialogs) into the user's language; the application's own texts are Portuguese already. */
class QtTranslations
{
public:
    // Installs Qt's translation for `locale` (the system locale by default) on the running
    // application. A locale without a translation, or a system without Qt's translation
    // files, keeps Qt's English texts: returns false then.
    static bool install(const QLocale& locale = QLocale());
};
