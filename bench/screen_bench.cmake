# The generation run with the plan screen as its view (offscreen) beside the same run on a
# view that draws nothing, on a demo plan of about 500 legs; prints the ratio and the screen's
# cost per leg.
add_executable(screen_bench ${CMAKE_CURRENT_LIST_DIR}/screen_bench.cpp)
target_link_libraries(screen_bench PRIVATE kiv_settings kiv_screen kiv_bench_plainplan
    kiv_embeddedserver benchmark::benchmark)
