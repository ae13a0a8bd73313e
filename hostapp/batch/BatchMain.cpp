#include "batch/BatchMain.h"

#include "batch/BatchExitStatus.h"
#include "batch/BatchFiles.h"
#include "batch/BatchHost.h"
#include "batch/BatchMessages.h"
#include "batch/BatchOptions.h"
#include "batch/BatchRunner.h"
#include "batch/DatasetJsonWriter.h"

#include "hostapp/QtTranslations.h"

#include "base/HostError.h"
#include "host/Consiste.h"
#include "host/MessageService.h"
#include "host/UncaughtFailure.h"
#include "wire/RpcError.h"

#include <QApplication>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Standard error carries the screen's messages, one per line, for scripts to read: Qt's own
// diagnostics of the offscreen platform stay out of it; only a critical one gets through.
void batchQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kivhost: %s\n", text.toLocal8Bit().constData());
}

bool isConnectionFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ConnectionError&) {
        return true;
    } catch (...) {
        return false;
    }
}

void printLine(std::FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
}

} // namespace

int batchMain(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<BatchOptions> options = BatchOptions::parse(arguments, &error);
    if (!options) {
        printLine(stderr, u"kivhost batch: %1\n%2"_s.arg(error, BatchOptions::usageHint()));
        return exitCode(BatchExitStatus::Usage);
    }
    if (options->help) {
        printLine(stdout, BatchOptions::usage());
        return exitCode(BatchExitStatus::Done);
    }
    if (options->version) {
        printLine(stdout, u"kivhost " KIV_VERSION "\n"_s);
        return exitCode(BatchExitStatus::Done);
    }

    // The files named are looked at before anything is set up: a missing output folder, or
    // a plan file too big to read, is told at once, not after a whole plan.
    try {
        BatchFiles::checkBeforeRun(*options);
    } catch (const HostError& e) {
        printLine(stderr, u"erro: %1\n"_s.arg(e.message()));
        return exitCode(BatchExitStatus::Failure);
    }

    // No window ever: the screen is created on the offscreen platform whatever the display.
    // Qt's own options are not looked for on the batch command line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(batchQtMessages);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QtTranslations::install();

    MessageService::install(std::make_shared<BatchMessages>());

    BatchHost host(*options);
    std::unique_ptr<BatchRunner> runner;
    bool serverUnreachable = false;
    const UncaughtFailureHandler previous =
        setUncaughtFailureHandler([&](std::exception_ptr failure) {
            serverUnreachable = serverUnreachable || isConnectionFailure(failure);
            if (runner)
                runner->noteFailure(failure);
            showFailureMessage(failure);
        });

    BatchExitStatus status = BatchExitStatus::Done;
    try {
        host.start();
        const PlanScreenDriver& screen = host.openScreen();
        // Without its server the screen can do nothing but say so again at every step: the
        // first message, naming the server, is the run's outcome.
        if (serverUnreachable)
            throw ReportedError(u"servidor de aplicação inacessível"_s);
        runner = std::make_unique<BatchRunner>(screen, *options);
        runner->setAbortCheck([&serverUnreachable] { return serverUnreachable; });
        runner->prepare();
        status = exitStatusFor(runner->pressAction());
    } catch (...) {
        // The environment could not be set up, or a step could not be done as asked.
        showFailureMessage(std::current_exception());
        status = exitStatusFor(std::current_exception());
        if (status == BatchExitStatus::Done)
            status = BatchExitStatus::Failure;
    }

    if (!options->screenshot.isEmpty() && !host.saveScreenshot(options->screenshot)) {
        MessageService::current().showError(
            u"Não foi possível gravar a imagem da tela em '%1'."_s.arg(options->screenshot));
        if (status == BatchExitStatus::Done)
            status = BatchExitStatus::Failure;
    }
    if (!options->dataFile.isEmpty()) {
        // Whatever the outcome: a failed or cancelled run shows what it left.
        QString writeError;
        if (!DatasetJsonWriter::writeFile(options->dataFile, host.workData(), &writeError,
                                          host.workDataHeader())) {
            MessageService::current().showError(writeError);
            if (status == BatchExitStatus::Done)
                status = BatchExitStatus::Failure;
        }
    }
    // The plan's size, last: a script reads it here rather than in the --dados file.
    if (status == BatchExitStatus::Done)
        if (const std::optional<PlanCount> count = host.planCount())
            printLine(stderr, u"aviso: %1\n"_s.arg(count->text()));
    // Closing the screen is tidying up, no step of the run: what its exit rules might say
    // (e.g. "Data inválida." when the focus leaves a bad date) is not the run's to report.
    MessageService::install(std::make_shared<RecordingMessageService>());
    runner.reset();
    host.stop();
    setUncaughtFailureHandler(previous);
    MessageService::install(nullptr);
    return exitCode(status);
}
