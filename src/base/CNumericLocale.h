#pragma once

#include <locale.h>

// Numbers as files want them while it lives: the C library's number formatting and reading
// (printf's "%g", strtod) on the calling thread use the C locale's decimal point, whatever
// locale the user runs the program in. A library that writes a file format with the C
// library (the workbook library writes "0.979" with "%.16G") would otherwise write
// "0,979" under pt_BR, which the format does not allow. Only LC_NUMERIC changes, and only
// for this thread (uselocale), so the program's own texts on other threads keep following
// the user's locale; the thread's earlier locale comes back when the guard goes.
class CNumericLocale
{
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_numeric = locale_t(0);
    locale_t m_previous = locale_t(0);
};
