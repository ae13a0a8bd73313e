#pragma once

#include <QString>

#include <cstdio>

// One line a command-line program prints for its user or its log (`to`: stdout or stderr), in
// UTF-8 and flushed at once: what it says before a long step or a failure is seen then, and
// lines of several threads come whole and in the order said.
void say(FILE* to, const QString& line);
