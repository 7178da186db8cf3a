/*
 * Hands the process arguments to app_main and returns its exit code.
 */
#include <cstdio>
#include <cstdlib>

#include "lib/app.hpp"

int main(int argc, char** argv) { return zeft::app_main(argc, argv); }
