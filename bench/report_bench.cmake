# Lays out and writes to PDF plans of 500 and 5,000 legs; prints pages, time per row and
# the ratio of the two times per row; the same for the production summary; the plan kept as
# a --dados file, written and read back.
add_executable(report_bench ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
target_link_libraries(report_bench PRIVATE kiv_settings kiv_report kiv_plan kiv_batch benchmark::benchmark)
