#pragma once

#include <QList>
#include <QString>
#include <memory>

class QWidget;

// The host's help system: a screen asks for its help file and context (F1). The desktop
// host shows help/<context>.html of the help directory in a help window; tests install a
// recording service.
class HelpService
{
public:
    virtual ~HelpService() = default;
    virtual void showHelp(const QString& helpFile, int context) = 0;

    // The service in force (the help window one until another is installed).
    static HelpService& current();
    // Installs a service; returns the previous one. Passing null restores the default.
    static std::shared_ptr<HelpService> install(std::shared_ptr<HelpService> service);

    // Where the help pages are: the directory set by the host, else the installed share
    // directory next to the program (../share/kiv/help, or help/ beside it), else the
    // source tree's help/ of the build.
    static void setHelpDirectory(const QString& dir);
    static QString helpDirectory();
    // The page of a context: <help dir>/<context>.html (empty when there is none).
    static QString pageFor(int context);
};

// Shows the page of a context in one help window (a text browser), reused between calls.
// A context without a page shows a short notice naming the help file and context. Esc
// closes the window; it opens at the size the user last gave it.
class HelpWindowService : public HelpService
{
public:
    HelpWindowService();
    ~HelpWindowService() override;
    void showHelp(const QString& helpFile, int context) override;
    QWidget* window() const; // the help window once shown, else null

private:
    struct Window;
    std::unique_ptr<Window> m_window;
};

// Keeps every request, in order; shows nothing.
class RecordingHelpService : public HelpService
{
public:
    struct Request
    {
        QString helpFile;
        int context = 0;
        bool operator==(const Request&) const = default;
    };
    void showHelp(const QString& helpFile, int context) override
    {
        m_requests.append({helpFile, context});
    }
    const QList<Request>& requests() const { return m_requests; }

private:
    QList<Request> m_requests;
};
