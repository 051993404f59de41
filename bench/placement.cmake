# The tools in play: 200 ideas among 20 placed ladders and 20 stoppers, and positioning a tool by its drag.
quillory_add_bench(bench_tools ${CMAKE_CURRENT_SOURCE_DIR}/placement/ToolsBench.cpp)
