#include "widgets/HelpService.h"

#include "widgets/WindowPlacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {
std::shared_ptr<HelpService>& slot()
{
    static std::shared_ptr<HelpService> service = std::make_shared<HelpWindowService>();
    return service;
}

QString& directorySlot()
{
    static QString dir;
    return dir;
}
} // namespace

HelpService& HelpService::current()
{
    return *slot();
}

std::shared_ptr<HelpService> HelpService::install(std::shared_ptr<HelpService> service)
{
    auto previous = slot();
    slot() = service ? std::move(service) : std::make_shared<HelpWindowService>();
    return previous;
}

void HelpService::setHelpDirectory(const QString& dir)
{
    directorySlot() = dir;
}

QString HelpService::helpDirectory()
{
    if (!directorySlot().isEmpty())
        return directorySlot();
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QString bin = QCoreApplication::applicationDirPath();
        // Installed and in the build tree alike: help pages live in ../share/kiv/help.
        candidates << bin + u"/../share/kiv/help"_s << bin + u"/help"_s;
    }
    for (const QString& dir : std::as_const(candidates)) {
        if (QFileInfo(dir).isDir())
            return QDir::cleanPath(dir);
    }
    return QString();
}

QString HelpService::pageFor(int context)
{
    const QString dir = helpDirectory();
    if (dir.isEmpty())
        return QString();
    const QString page = dir + u'/' + QString::number(context) + u".html"_s;
    return QFileInfo::exists(page) ? page : QString();
}

struct HelpWindowService::Window
{
    QPointer<QTextBrowser> browser;
    // At process exit the application may be gone already; its widgets went with it.
    ~Window()
    {
        if (QCoreApplication::instance())
            delete browser.data();
    }
};

HelpWindowService::HelpWindowService() = default;
HelpWindowService::~HelpWindowService() = default;

void HelpWindowService::showHelp(const QString& helpFile, int context)
{
    if (!m_window)
        m_window = std::make_unique<Window>();
    if (!m_window->browser) {
        auto* browser = new QTextBrowser;
        browser->setObjectName(u"frmAjuda"_s);
        browser->setOpenExternalLinks(false);
        browser->resize(640, 560);
        WindowPlacement::remember(browser, browser->objectName());
        // Esc closes it, as it closes a dialog.
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), browser);
        close->setContext(Qt::WindowShortcut);
        QObject::connect(close, &QShortcut::activated, browser, &QWidget::close);
        m_window->browser = browser;
    }
    QTextBrowser* browser = m_window->browser;
    const QString page = pageFor(context);
    if (page.isEmpty()) {
        browser->setHtml(u"<p>Não há ajuda para este assunto (%1, contexto %2).</p>"_s.arg(
            helpFile.toHtmlEscaped(), QString::number(context)));
        browser->setWindowTitle(u"Ajuda"_s);
    } else {
        browser->setSearchPaths({QFileInfo(page).absolutePath()});
        browser->setSource(QUrl::fromLocalFile(page));
        browser->setWindowTitle(u"Ajuda - "_s + browser->documentTitle());
    }
    browser->show();
    browser->raise();
    browser->activateWindow();
}

QWidget* HelpWindowService::window() const
{
    return m_window ? m_window->browser.data() : nullptr;
}
