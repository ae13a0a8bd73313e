#include "report/ReportPageFeed.h"

#include <QDataStream>
#include <QIODevice>
#include <QMutexLocker>

using namespace Qt::Literals::StringLiterals;

ReportPageFeed::ReportPageFeed(ReportPageSetup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup))
{
}

bool ReportPageFeed::add(const ReportPage& page, int pageNumberItem)
{
    if (m_stopped.load())
        return false;
    // Packed outside the lock: the viewer reads pages meanwhile.
    QByteArray packed = pack(page);
    int ready = 0;
    {
        const QMutexLocker lock(&m_mutex);
        m_bytes += packed.size();
        m_pages.append(std::move(packed));
        m_pageNumberItems.append(pageNumberItem);
        ready = int(m_pages.size());
    }
    Q_EMIT pagesAdded(ready);
    return !m_stopped.load();
}

void ReportPageFeed::finish(int count)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_count = count;
    }
    Q_EMIT counted(count);
}

void ReportPageFeed::fail(const QString& message)
{
    Q_EMIT failed(message);
}

void ReportPageFeed::stop()
{
    m_stopped.store(true);
}

int ReportPageFeed::ready() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_pages.size());
}

int ReportPageFeed::count() const
{
    const QMutexLocker lock(&m_mutex);
    return m_count;
}

qint64 ReportPageFeed::keptBytes() const
{
    const QMutexLocker lock(&m_mutex);
    return m_bytes;
}

ReportPage ReportPageFeed::page(int index) const
{
    QByteArray packed;
    int numberItem = -1;
    int count = -1;
    {
        const QMutexLocker lock(&m_mutex);
        if (index < 0 || index >= m_pages.size())
            return {};
        packed = m_pages.at(index); // shared, not copied
        numberItem = m_pageNumberItems.at(index);
        count = m_count;
    }
    ReportPage page = unpack(packed);
    if (numberItem >= 0 && numberItem < page.items.size())
        page.items[numberItem].text =
            u"Página %1 de %2"_s.arg(index + 1).arg(count >= 0 ? QString::number(count) : u"…"_s);
    return page;
}

QByteArray ReportPageFeed::pack(const ReportPage& page)
{
    QByteArray raw;
    QDataStream out(&raw, QIODevice::WriteOnly);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << quint32(page.items.size());
    for (const ReportItem& item : page.items) {
        out << quint8(item.kind) << quint8(item.font) << quint16(item.alignment.toInt())
            << qint32(item.row);
        // Points to a hundredth are finer than any device draws them.
        out << float(item.rect.x()) << float(item.rect.y()) << float(item.rect.width())
            << float(item.rect.height());
        if (item.kind == ReportItem::Text)
            out << item.text;
    }
    // The fastest level: a page's texts repeat (codes, services, quantities) and pack well.
    return qCompress(raw, 1);
}

ReportPage ReportPageFeed::unpack(const QByteArray& bytes)
{
    const QByteArray raw = qUncompress(bytes);
    QDataStream in(raw);
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    quint32 size = 0;
    in >> size;
    ReportPage page;
    page.items.reserve(qsizetype(size));
    for (quint32 i = 0; i < size && in.status() == QDataStream::Ok; ++i) {
        quint8 kind = 0;
        quint8 font = 0;
        quint16 alignment = 0;
        qint32 row = -1;
        float x = 0, y = 0, w = 0, h = 0;
        in >> kind >> font >> alignment >> row >> x >> y >> w >> h;
        ReportItem item;
        item.kind = ReportItem::Kind(kind);
        item.font = ReportFontRole(font);
        item.alignment = Qt::Alignment(alignment);
        item.row = row;
        item.rect = QRectF(x, y, w, h);
        if (item.kind == ReportItem::Text)
            in >> item.text;
        page.items.append(std::move(item));
    }
    return page;
}
