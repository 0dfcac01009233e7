// HRVS7: the receiver program, with windows when there is a display.
#include "program/main_block.h"
#ifdef HRVS_HAVE_WINDOWS
#include "program/windowed_start.h"
#endif

int main(int argc, char** argv) {
#ifdef HRVS_HAVE_WINDOWS
  if (program::WindowsWanted()) return program::RunWithWindows(argc, argv);
#endif
  return program::RunMainBlock(argc, argv);
}
