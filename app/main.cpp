/*
 * Hands the command line to run_program, which never returns here.
 */
#include "app/main_loop.h"

int main(int argc, char** argv) { app::run_program(argc, argv); }
