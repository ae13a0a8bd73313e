#include "importer/FileKinds.h"

#include "import/CsvReader.h"
#include "import/SsimReader.h"
#include "import/XlsxReader.h"
#include "importer/ImportCatalog.h"
#include "importer/ImportProgress.h"
#include "importer/SsimImport.h"
#include "importer/StagingArea.h"
#include "importer/TableFileImport.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

struct FileKinds::File
{
    QString path;
    int number = 0;
    bool ssim = false;
    const ImportCatalog::Table* table = nullptr; // of a CSV or workbook
    std::unique_ptr<TableReader> reader;
    std::unique_ptr<TableFileImport> import;
    int order() const { return ImportCatalog::order(ssim ? u"VOO"_s : table->name); }
};

FileKinds::FileKinds(QSqlDatabase& db, const ImportOptions& options, StagingArea& staging,
                     ImportProgress& progress)
    : m_db(db), m_options(options), m_staging(staging), m_progress(progress)
{
}

FileKinds::~FileKinds() = default;

bool FileKinds::open(QList<ImportProblem>& problems)
{
    const qsizetype before = problems.size();
    for (const ImportOptions::File& given : m_options.files) {
        auto file = std::make_unique<File>();
        file->path = given.path;
        file->number = int(m_files.size());
        QFile f(given.path);
        if (!f.open(QIODevice::ReadOnly)) {
            problems.append(
                {given.path, 0, 0, u"não foi possível abrir: %1"_s.arg(f.errorString())});
            continue;
        }
        const QByteArray start = f.read(4096);
        f.close();
        file->ssim =
            given.kind == u"SSIM"_s || (given.kind.isEmpty() && SsimReader::looksLikeSsim(start));
        if (!file->ssim) {
            const bool workbook = start.startsWith("PK\x03\x04");
            if (workbook)
                file->reader = std::make_unique<XlsxReader>(given.path, m_options.sheet);
            else
                file->reader = std::make_unique<CsvReader>(
                    given.path,
                    m_options.latin1 ? CsvReader::Encoding::Latin1 : CsvReader::Encoding::Utf8);
            if (!file->reader->open()) {
                problems.append(file->reader->problems());
                continue;
            }
            file->import =
                std::make_unique<TableFileImport>(*file->reader, given.path, file->number);
            file->table = file->import->recognise(
                given.kind.isEmpty() ? nullptr : ImportCatalog::find(given.kind), problems);
            if (!file->table)
                continue;
        }
        m_files.push_back(std::move(file));
    }
    std::stable_sort(m_files.begin(), m_files.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
    return problems.size() == before;
}

void FileKinds::stage(QList<ImportProblem>& problems, int limit, qint64& beyond)
{
    for (const auto& file : m_files) {
        const QString shown = QFileInfo(file->path).fileName();
        if (!file->ssim) {
            TableReader& reader = *file->reader;
            m_progress.update(shown, 0, reader.bytesTotal());
            file->import->stage(m_staging, problems, limit, beyond, [&] {
                m_progress.update(shown, reader.bytesRead(), reader.bytesTotal());
            });
            m_progress.update(shown, reader.bytesTotal(), reader.bytesTotal());
            continue;
        }
        QFile device(file->path);
        if (!device.open(QIODevice::ReadOnly)) {
            problems.append(
                {file->path, 0, 0, u"não foi possível abrir: %1"_s.arg(device.errorString())});
            continue;
        }
        SsimReader reader(&device, file->path);
        SsimImport import(m_db, file->path, file->number);
        qint64 legs = 0;
        reader.onCarrier = [&](const SsimCarrier& c) { import.carrier(c); };
        reader.onLeg = [&](const SsimLeg& l) {
            import.leg(l);
            if ((++legs & 0x3ff) == 0)
                m_progress.update(shown, reader.bytesRead(), device.size());
        };
        const bool read = reader.read();
        m_progress.update(shown, device.size(), device.size());
        for (const ImportProblem& p : reader.problems()) {
            if (problems.size() < limit)
                problems.append(p);
            else
                ++beyond;
        }
        if (!read)
            continue;
        import.stage(m_staging, problems);
        m_legsLeftOut += import.legsLeftOut();
    }
}

QStringList FileKinds::tables() const
{
    QStringList list;
    for (const ImportCatalog::Table& t : ImportCatalog::tables())
        for (const auto& file : m_files) {
            const bool holds =
                file->ssim ? (t.name == u"VOO"_s || t.name == u"TRECHO"_s) : file->table == &t;
            if (holds && !list.contains(t.name))
                list.append(t.name);
        }
    return list;
}

QString FileKinds::name(int file) const
{
    for (const auto& f : m_files)
        if (f->number == file)
            return f->path;
    return {};
}

int FileKinds::columnOf(int file, const QString& column) const
{
    for (const auto& f : m_files)
        if (f->number == file)
            return f->import ? f->import->columnOf(column) : 0;
    return 0;
}
