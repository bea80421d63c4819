/*
 * Hands the arguments to runXel and returns its result as exit code.
 */
#include "driver/main_sequence.h"

int main(int argc, char** argv) { return xel::runXel(argc, argv); }
