quillory_add_bench(bench_render ${CMAKE_CURRENT_LIST_DIR}/render/RenderBench.cpp)
