// kivhost: the host application of the back office. The first argument picks the mode:
// "batch" runs the plan screen without a window (hostapp/batch); anything else opens the
// desktop host.
#include "base/LocalTimeZone.h"
#include "batch/BatchMain.h"
#include "hostapp/DesktopHost.h"

#include <QCoreApplication>
#include <csignal>
#include <cstring>

int main(int argc, char* argv[])
{
    pinLocalTimeZone();
    // A file that reaches the size limit (ulimit -f, a quota) must fail as a write, which
    // the outputs report and clean up after, not end the program with a signal halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    // A server that closed its end first must fail the write on that connection, not end the
    // program: OpenSSL writes to the socket without MSG_NOSIGNAL (its close_notify at the end
    // of a server-side run's stream, when the server has already closed, raised SIGPIPE and
    // killed a plan that had written everything).
    std::signal(SIGPIPE, SIG_IGN);
    // Both modes share the settings file and the user's data directory.
    QCoreApplication::setOrganizationName(QStringLiteral("Kiv"));
    QCoreApplication::setApplicationName(QStringLiteral("kivhost"));
    if (argc > 1 && std::strcmp(argv[1], "batch") == 0)
        return batchMain(argc, argv);
    return desktopMain(argc, argv);
}
