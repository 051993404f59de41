/*
 * Passes the command line to RunServer and returns its result.
 */
#include "server/ScoreServer.h"

int main(int argc, char** argv) { return quill::RunServer(argc, argv); }
