#include "base/SaveFileSet.h"

#include "base/HostError.h"
#include "base/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A second name of an existing file, beside it: what the file held before the set, kept until
// the whole set is in place. Empty when there is no file or the file system makes no links.
QString keepPrevious(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = info.dir().filePath(
            u".%1.anterior-%2"_s.arg(info.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return QString();
}

} // namespace

SaveFileSet::SaveFileSet() = default;

SaveFileSet::~SaveFileSet()
{
    drop();
}

void SaveFileSet::drop()
{
    for (const std::unique_ptr<SaveFile>& file : m_files) {
        file->cancelWriting();
        file->commit(); // drops the temporary file
    }
    m_files.clear();
    m_paths.clear();
}

void SaveFileSet::fail(const QString& path, const QString& reason)
{
    drop();
    QString why = reason.trimmed();
    if (!why.endsWith(u'.'))
        why += u'.';
    const QString shown = QDir::toNativeSeparators(path);
    // A reason that names the file already (a writer's own message) is said as it is.
    if (!why.contains(shown))
        why = u"Não foi possível gravar o arquivo '%1': %2"_s.arg(shown, why);
    throw HostError(why + u" Nenhum arquivo do conjunto foi gravado: os arquivos que a pasta "
                          "tinha ficam como estavam."_s);
}

void SaveFileSet::add(const QString& path, const std::function<void(QIODevice&)>& write)
{
    auto file = std::make_unique<SaveFile>(path);
    SaveFile& out = *file;
    m_files.push_back(std::move(file));
    m_paths << path;
    if (!out.open(QIODevice::WriteOnly))
        fail(path, out.errorString());
    try {
        write(out);
    } catch (const HostError& e) {
        fail(path, e.message());
    } catch (...) {
        drop();
        throw;
    }
    if (!out.complete())
        fail(path, out.errorString());
}

QStringList SaveFileSet::commit()
{
    QStringList previous;
    QList<bool> existed;
    for (const QString& path : std::as_const(m_paths)) {
        existed << QFileInfo::exists(path);
        previous << keepPrevious(path);
    }
    const auto forgetPrevious = [&previous] {
        for (const QString& kept : std::as_const(previous))
            if (!kept.isEmpty())
                QFile::remove(kept);
    };
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i]->commit())
            continue;
        const QString reason = m_files[i]->errorString();
        // Back as it was: the files put in place get their previous contents again.
        // Should a previous file not go back, it stays under its second name, not removed.
        for (size_t k = 0; k < i; ++k) {
            const int at = int(k);
            if (!existed[at])
                QFile::remove(m_paths[at]);
            else if (previous[at].isEmpty())
                continue; // no second name on this file system: the new file stays
            else
                ::rename(QFile::encodeName(previous[at]).constData(),
                         QFile::encodeName(m_paths[at]).constData());
            previous[at].clear();
        }
        m_files.erase(m_files.begin(), m_files.begin() + qsizetype(i) + 1);
        const QString failed = m_paths[int(i)];
        forgetPrevious();
        fail(failed, reason);
    }
    forgetPrevious();
    m_files.clear();
    const QStringList paths = m_paths;
    m_paths.clear();
    return paths;
}
