# The local games service: one score report committed to the SQLite leaderboard store on disk.
quillory_add_bench(bench_scores ${CMAKE_CURRENT_SOURCE_DIR}/results/ScoreReportBench.cpp)
