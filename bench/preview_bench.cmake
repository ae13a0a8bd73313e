# "Visualizar" on the plan screen offscreen: the time to the preview's first page and the
# process's peak memory, beside the same plan written to a PDF, at 500 and 5,000 legs.
add_executable(preview_bench ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewBenchChild.cpp ${CMAKE_CURRENT_LIST_DIR}/PreviewBenchChild.h)
target_link_libraries(preview_bench PRIVATE kiv_settings kiv_screen kiv_reportscreen kiv_reportui
    kiv_embeddedserver kiv_bench_support)
kiv_bench_needs_programs(preview_bench)
