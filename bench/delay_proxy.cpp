// delay_proxy SERVER_PORT [ONE_WAY_MS [MBIT_S]]: the benchmarks' DelayProxy as a program, for
// looking at a remote run by eye (scripts/screenshot remoto): listens on a free port of
// 127.0.0.1, prints it on the first line, and passes every byte to and from
// 127.0.0.1:SERVER_PORT ONE_WAY_MS later each way (default 25), at most MBIT_S megabits per
// second each way (default 20; 0 for no limit), until SIGTERM or SIGINT.
#include "DelayProxy.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "uso: delay_proxy PORTA_SERVIDOR [ATRASO_MS [MBIT_S]]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const double delayMs = argc > 2 ? std::atof(argv[2]) : 25;
    const double mbit = argc > 3 ? std::atof(argv[3]) : 20;
    if (port <= 0 || port > 65535 || delayMs < 0 || mbit < 0) {
        std::fprintf(stderr, "delay_proxy: porta, atraso ou banda inválidos\n");
        return 2;
    }
    // The signals are waited for, not handled: the proxy's thread never sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    DelayProxy proxy(port, std::chrono::microseconds(qint64(delayMs * 1000)), mbit * 1e6);
    QString error;
    const int listening = proxy.start(&error);
    if (listening < 0) {
        std::fprintf(stderr, "delay_proxy: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%d\n", listening);
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    proxy.stop();
    std::fprintf(stderr, "delay_proxy: %lld bytes to the server, %lld back\n", proxy.bytesUp(),
                 proxy.bytesDown());
    return 0;
}
