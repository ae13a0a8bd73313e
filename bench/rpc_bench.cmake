# Cost of remote calls over loopback against the transport's floor (an unknown method).
add_executable(rpc_bench ${CMAKE_CURRENT_LIST_DIR}/rpc_bench.cpp)
target_link_libraries(rpc_bench PRIVATE kiv_settings kiv_appserver kiv_rpc benchmark::benchmark Threads::Threads)
