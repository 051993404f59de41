# The local games service: one score report committed to the SQLite leaderboard store on disk.
quillory_add_bench(bench_scores ${CMAKE_CURRENT_SOURCE_DIR}/results/ScoreReportBench.cpp)
# A scroll view of 1,000 highscore-like rows: its scene walk while it scrolls.
quillory_add_bench(bench_scroll ${CMAKE_CURRENT_SOURCE_DIR}/results/ScrollListBench.cpp)
# The shipped highscore screen with 1,000 rows: its scene walk while it scrolls, and refilling it.
quillory_add_bench(bench_highscores ${CMAKE_CURRENT_SOURCE_DIR}/results/HighscoreScreenBench.cpp)
