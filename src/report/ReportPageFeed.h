#pragma once

#include "report/ReportDocument.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>

// The pages of one report on their way to a viewer: a layout (on a thread of its own) adds
// each page as soon as it is full, the viewer reads back whichever it shows. Pages are kept
// packed and compressed, a few KiB each, so a plan of thousands of pages costs megabytes,
// not the gigabytes of drawn pages. The page count is known once the layout is through;
// until then "Página n de m" reads "Página n de …". Adding from any thread; reading, the
// signals and stop() belong to the viewer's thread.
class ReportPageFeed : public QObject
{
    Q_OBJECT

public:
    explicit ReportPageFeed(ReportPageSetup setup, QObject* parent = nullptr);

    // --- The layout's side (any thread) ---
    // Keeps `page`, whose "Página n de m" item is `pageNumberItem` (-1: none). False once
    // the viewer stopped the feed: the layout ends there.
    bool add(const ReportPage& page, int pageNumberItem = -1);
    void finish(int count); // every page is in: the count is known
    void fail(const QString& message);
    bool stopped() const { return m_stopped.load(); }

    // --- The viewer's side ---
    void stop(); // the viewer is closing: no more pages wanted
    const ReportPageSetup& pageSetup() const { return m_setup; }
    int ready() const;                // pages laid out so far
    int count() const;                // the page count, -1 until known
    ReportPage page(int index) const; // 0-based, index < ready()
    qint64 keptBytes() const;         // what the kept pages take, packed

Q_SIGNALS:
    // Queued to the viewer's thread when a layout on another thread adds.
    void pagesAdded(int ready);
    void counted(int count);
    void failed(const QString& message);

private:
    static QByteArray pack(const ReportPage& page);
    static ReportPage unpack(const QByteArray& bytes);

    const ReportPageSetup m_setup;
    mutable QMutex m_mutex;
    QList<QByteArray> m_pages;
    QList<int> m_pageNumberItems;
    qint64 m_bytes = 0;
    int m_count = -1;
    std::atomic<bool> m_stopped = false;
};
