# The game as a player meets it: 200 ideas walking one level's floor, and every shipped level played to its result
# by the real executable (process start and loading included).
quillory_add_bench(bench_ideas ${CMAKE_CURRENT_SOURCE_DIR}/game/IdeasBench.cpp)
quillory_add_bench(bench_levels ${CMAKE_CURRENT_SOURCE_DIR}/game/LevelsBench.cpp)
target_compile_definitions(bench_levels PRIVATE QUILLORY_BENCH_EXECUTABLE="$<TARGET_FILE:quillory>")
add_dependencies(bench_levels quillory)
# A crowd of 200, 1,000 and 2,000 ideas released at one spot onto a closed floor: release, walking and level end.
quillory_add_bench(bench_crowd ${CMAKE_CURRENT_SOURCE_DIR}/game/CrowdBench.cpp)
