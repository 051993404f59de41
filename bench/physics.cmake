# 300 walking characters through our physics layer and the same scene written directly on Box2D, side by side.
quillory_add_bench(bench_physics ${CMAKE_CURRENT_SOURCE_DIR}/physics/PhysicsBench.cpp)
