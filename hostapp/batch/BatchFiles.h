#pragma once

#include <QString>

struct BatchOptions;

// The files a batch command line names, looked at before they are used. A path is one file
// however it is spelled (relative, through "..", a link to it), so that one output never
// overwrites another output or an input the run reads.
class BatchFiles
{
public:
    // On the command line: the same file named twice among the outputs (--saida, --dados,
    // --captura), or an output that is also an input (--comparar-com, --banco-servidor,
    // --banco-local, --token-arquivo). False with a one-line reason in `error`.
    static bool distinct(const BatchOptions& options, QString* error);

    // Before the run, and before any plan is generated: every output goes into an existing
    // folder the user may write to, an output that exists is a regular file (a device, a FIFO
    // or a terminal is not replaced by one), and the plan file to compare with is a regular
    // file within the bound of PlanDataFile (a device such as /dev/zero, or a huge file, would
    // be read until the memory runs out). Throws HostError naming the option and the file.
    static void checkBeforeRun(const BatchOptions& options);

    // The path as the file system resolves it: the file's own canonical path when it exists,
    // else its folder's followed by its name.
    static QString canonical(const QString& path);
};
