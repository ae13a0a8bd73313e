#pragma once

// One measurement of preview_bench in a process of its own:
//   preview_bench --filho pdf|preview DATABASE DD/MM/YYYY
// opens the plan screen offscreen on the embedded server over DATABASE, picks every company
// and runs "Salvar como" to a PDF or "Visualizar"; prints "resultado SECONDS PAGES": the time
// from the action to the PDF written, or to the first page drawn on the preview's window.
int runPreviewBenchChild(int argc, char** argv);
