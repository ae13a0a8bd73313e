#include "import/XlsxArchive.h"

#include <QFile>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString zipError(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

} // namespace

XlsxArchive::~XlsxArchive()
{
    if (m_stream)
        zip_fclose(m_stream);
    if (m_zip)
        zip_discard(m_zip);
}

bool XlsxArchive::openFile(const QString& path, QString* fault)
{
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        *fault = u"não é uma planilha .xlsx legível (o arquivo zip não abre: %1)"_s.arg(
            zipError(&error));
        zip_error_fini(&error);
        return false;
    }
    return true;
}

bool XlsxArchive::openBytes(const QByteArray& bytes, QString* fault)
{
    m_bytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    if (source)
        m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip) {
        *fault = u"não é uma planilha .xlsx legível (o arquivo zip não abre: %1)"_s.arg(
            zipError(&error));
        if (source)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    return m_zip != nullptr;
}

bool XlsxArchive::contains(const QString& part) const
{
    return zip_name_locate(m_zip, part.toUtf8().constData(), 0) >= 0;
}

bool XlsxArchive::readPart(const QString& part, QByteArray* out, QString* fault, qint64 limit) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_zip, part.toUtf8().constData(), 0, &stat) != 0) {
        *fault = u"falta a parte %1 da planilha"_s.arg(part);
        return false;
    }
    if ((stat.valid & ZIP_STAT_SIZE) && qint64(stat.size) > limit) {
        *fault = u"a parte %1 da planilha passa de %2 MiB"_s.arg(part).arg(limit >> 20);
        return false;
    }
    zip_file_t* file = zip_fopen(m_zip, part.toUtf8().constData(), 0);
    if (!file) {
        *fault = u"a parte %1 da planilha não abre: %2"_s.arg(
            part, QString::fromUtf8(zip_strerror(m_zip)));
        return false;
    }
    out->clear();
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(file, block.data(), zip_uint64_t(block.size()));
        if (got < 0) {
            *fault = u"a parte %1 da planilha está danificada: %2"_s.arg(
                part, QString::fromUtf8(zip_file_strerror(file)));
            zip_fclose(file);
            return false;
        }
        if (got == 0)
            break;
        out->append(block.constData(), qsizetype(got));
        if (out->size() > limit) {
            *fault = u"a parte %1 da planilha passa de %2 MiB"_s.arg(part).arg(limit >> 20);
            zip_fclose(file);
            return false;
        }
    }
    zip_fclose(file);
    return true;
}

bool XlsxArchive::openStream(const QString& part, QString* fault)
{
    if (m_stream)
        zip_fclose(m_stream);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_zip, part.toUtf8().constData(), 0, &stat) != 0) {
        *fault = u"falta a parte %1 da planilha"_s.arg(part);
        return false;
    }
    m_streamCompressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : 0;
    m_streamSize = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
    m_stream = zip_fopen(m_zip, part.toUtf8().constData(), 0);
    if (!m_stream) {
        *fault = u"a parte %1 da planilha não abre: %2"_s.arg(
            part, QString::fromUtf8(zip_strerror(m_zip)));
        return false;
    }
    return true;
}

bool XlsxArchive::readStream(QByteArray* out, qint64 max, QString* fault)
{
    out->resize(qsizetype(max));
    const zip_int64_t got = zip_fread(m_stream, out->data(), zip_uint64_t(max));
    if (got < 0) {
        *fault =
            u"a planilha está danificada: %1"_s.arg(QString::fromUtf8(zip_file_strerror(m_stream)));
        out->clear();
        return false;
    }
    out->resize(qsizetype(got));
    return true;
}
