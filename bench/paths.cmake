# Ideas on paths: 200 ideas among 10 trampolines and 4 pipes, most of them jumping or in a pipe at any moment.
quillory_add_bench(bench_paths ${CMAKE_CURRENT_SOURCE_DIR}/paths/PathsBench.cpp)
