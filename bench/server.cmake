# The score server under load on loopback: 200 clients reading leaderboards and posting verified scores (not run by
# CI; see docs/server.md for how to run it and what it measured).
add_executable(bench_server_load EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/server/ServerLoadBench.cpp)
target_link_libraries(bench_server_load PRIVATE quillory_server)
target_compile_definitions(bench_server_load PRIVATE QUILLORY_BENCH_DATA_DIR="${QUILLORY_SOURCE_DATA_DIR}"
                           QUILLORY_SERVER_EXECUTABLE="$<TARGET_FILE:quillory-server>")
add_dependencies(bench_server_load quillory-server)
add_dependencies(bench bench_server_load)
