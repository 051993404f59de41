# Services: the localized-label check every frame.
quillory_add_bench(bench_localization ${CMAKE_CURRENT_SOURCE_DIR}/services/LocalizationBench.cpp)
