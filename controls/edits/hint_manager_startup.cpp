// Compiled into every program that links the controls, so that the hint manager starts
// with the QApplication even when nothing else of this file's library refers to it.
#include <QCoreApplication>

#include "controls/edits/hint_manager.h"

namespace {

void StartProgramHintManager() { controls::StartHintManager(); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProgramHintManager)
