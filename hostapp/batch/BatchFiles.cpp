#include "batch/BatchFiles.h"

#include "batch/BatchOptions.h"

#include "base/HostError.h"
#include "plan/PlanDataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <utility>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Named = std::pair<QString, QString>; // option, path

QList<Named> outputs(const BatchOptions& o)
{
    QList<Named> out;
    for (const Named& n : {Named{u"--saida"_s, o.output}, Named{u"--dados"_s, o.dataFile},
                           Named{u"--captura"_s, o.screenshot}})
        if (!n.second.isEmpty())
            out << n;
    return out;
}

QList<Named> inputs(const BatchOptions& o)
{
    QList<Named> in;
    if (!o.compareWith.isEmpty())
        in << Named{u"--comparar-com"_s, o.compareWith};
    // A postgresql:// name is no file.
    if (!o.serverDatabase.isEmpty() && !o.serverDatabase.startsWith(u"postgresql:"_s))
        in << Named{u"--banco-servidor"_s, o.serverDatabase};
    if (!o.localDatabase.isEmpty())
        in << Named{u"--banco-local"_s, o.localDatabase};
    if (!o.tokenFile.isEmpty())
        in << Named{u"--token-arquivo"_s, o.tokenFile};
    return in;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The folder an output goes into. A --por-companhia name is looked at up to its first field:
// "saida/plano-{cia}.pdf" goes into "saida".
QString folderOf(const QString& path)
{
    const qsizetype field = path.indexOf(u'{');
    const QString fixed = field < 0 ? path : path.left(field) + u'x';
    return QFileInfo(fixed).absolutePath();
}

void checkOutput(const QString& option, const QString& path)
{
    const QString folder = folderOf(path);
    const QFileInfo dir(folder);
    if (!dir.isDir())
        throw HostError(u"%1 %2: a pasta %3 não existe."_s.arg(option, shown(path), shown(folder)));
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        throw HostError(
            u"%1 %2: a pasta %3 não aceita gravação."_s.arg(option, shown(path), shown(folder)));
    const QFileInfo file(path);
    if (file.exists() && file.isDir())
        throw HostError(u"%1 %2: é uma pasta, não um arquivo."_s.arg(option, shown(path)));
    if (file.exists() && !file.isFile())
        throw HostError(
            u"%1 %2: não é um arquivo comum (um dispositivo, um FIFO ou um "
            u"terminal); o plano só é gravado num arquivo comum."_s.arg(option, shown(path)));
}

void checkPlanFile(const QString& path)
{
    const QFileInfo file(path);
    const QString option = u"--comparar-com"_s;
    if (!file.exists())
        throw HostError(u"%1 %2: o arquivo não existe."_s.arg(option, shown(path)));
    if (!file.isFile())
        throw HostError(u"%1 %2: não é um arquivo comum (uma pasta, um dispositivo ou um "
                        u"FIFO)."_s.arg(option, shown(path)));
    if (file.size() > PlanDataFile::maxBytes)
        throw HostError(u"%1 %2: o arquivo tem %3 MiB, mais que os %4 MiB de um arquivo de "
                        u"--dados."_s.arg(option, shown(path))
                            .arg(file.size() / (1024 * 1024))
                            .arg(PlanDataFile::maxBytes / (1024 * 1024)));
}

} // namespace

QString BatchFiles::canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString own = info.canonicalFilePath();
    if (!own.isEmpty())
        return own;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + u'/' +
                           info.fileName());
}

bool BatchFiles::distinct(const BatchOptions& options, QString* error)
{
    const QList<Named> out = outputs(options);
    const QList<Named> in = inputs(options);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QString path = canonical(out.at(i).second);
        for (qsizetype j = 0; j < i; ++j) {
            if (canonical(out.at(j).second) == path) {
                *error = u"%1 e %2 nomeiam o mesmo arquivo (%3): um apagaria o outro"_s.arg(
                    out.at(j).first, out.at(i).first, shown(path));
                return false;
            }
        }
        for (const Named& input : in) {
            if (canonical(input.second) == path) {
                *error = u"%1 e %2 nomeiam o mesmo arquivo (%3): a saída apagaria o que a "
                         u"execução lê"_s.arg(input.first, out.at(i).first, shown(path));
                return false;
            }
        }
    }
    return true;
}

void BatchFiles::checkBeforeRun(const BatchOptions& options)
{
    for (const auto& [option, path] : outputs(options))
        checkOutput(option, path);
    if (!options.runCapture.isEmpty()) {
        const QString folder = QFileInfo(options.runCapture).absolutePath();
        if (!QFileInfo(folder).isDir() ||
            ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
            throw HostError(u"--captura-execucao %1: a pasta %2 não existe ou não aceita "
                            u"gravação."_s.arg(shown(options.runCapture), shown(folder)));
    }
    if (!options.compareWith.isEmpty())
        checkPlanFile(options.compareWith);
}
