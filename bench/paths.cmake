# Ideas on paths: 200 ideas among 10 trampolines, 4 pipes and a 6-stakeholder network, most of them jumping, in a
# pipe or riding a line at any moment.
quillory_add_bench(bench_paths ${CMAKE_CURRENT_SOURCE_DIR}/paths/PathsBench.cpp)
