#include "importer/ImportProgress.h"

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

ImportProgress::ImportProgress(FILE* to) : m_to(to), m_terminal(isatty(fileno(to)) == 1)
{
    m_sinceLine.start();
    m_sinceBar.start();
}

ImportProgress::~ImportProgress()
{
    finish();
}

void ImportProgress::write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_to);
    std::fflush(m_to);
}

void ImportProgress::update(const QString& what, qint64 done, qint64 total)
{
    const int percent = total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 0;
    if (m_terminal) {
        if (m_sinceBar.elapsed() < 100 && what == m_lastWhat && done < total)
            return;
        m_sinceBar.restart();
        m_lastWhat = what;
        const int width = 30;
        const int filled = percent * width / 100;
        write(u"\r%1 [%2%3] %4%\x1b[K"_s
                  .arg(what.right(40), QString(filled, u'#'), QString(width - filled, u' '))
                  .arg(percent, 3));
        m_barShown = true;
        return;
    }
    // Not a line per file: an import of many small files would be all progress.
    if (!m_lineShown || m_sinceLine.elapsed() >= lineSeconds * 1000) {
        m_lineShown = true;
        m_lastWhat = what;
        m_sinceLine.restart();
        write(total > 0 ? u"%1: %2%\n"_s.arg(what).arg(percent) : what + u'\n');
    }
}

void ImportProgress::step(const QString& what)
{
    finish();
    m_lastWhat = what;
    m_sinceLine.restart();
    write(what + u'\n');
}

void ImportProgress::finish()
{
    if (m_barShown)
        write(u"\n"_s);
    m_barShown = false;
}
