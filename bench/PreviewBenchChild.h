#pragma once

// One measurement of preview_bench in a process of its own:
//   preview_bench --filho pdf|preview DATABASE DD/MM/YYYY
// opens the plan screen offscreen on the embedded server over DATABASE, picks every company
// and runs "Salvar como" to a PDF or "Visualizar"; prints "resultado SECONDS PAGES": the time
// from the action to the PDF written, or to the first page drawn on the preview's window.
//   preview_bench --filho captura DATABASE DD/MM/YYYY PREFIX
// writes the preview as the planner sees it once the count is known: PREFIX-1.png (one page),
// -2.png (facing pages), -3.png (every page); scripts/screenshot makes docs/ with it.
int runPreviewBenchChild(int argc, char** argv);
