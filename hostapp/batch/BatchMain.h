#pragma once

// The entry of `kivhost batch ...`: argv[1] is "batch". Builds the host environment without
// a window (Qt's offscreen platform), opens the plan screen through its module's entry,
// drives it as a user would and returns the process exit status (BatchExitStatus).
int batchMain(int argc, char* argv[]);
