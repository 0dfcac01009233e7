// HRVS7: the receiver program.
#include "program/main_block.h"

int main(int argc, char** argv) { return program::RunMainBlock(argc, argv); }
