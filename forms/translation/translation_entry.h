// What the main window uses of the translation editor: its "Translate" command opens the
// editor modally, and a save in the editor reloads the program's language.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace forms::translation {

class TfrmLanguageTranslation;

// The editor while it is open (process-wide reference), else null.
TfrmLanguageTranslation* LanguageTranslationForm();

// Opens the editor on LanguageFileName (a file of the language folder, e.g. the global
// manager's SupportedLanguageList.GetLanguageFileName of the configured language), modally,
// and frees it when it closes. OnSaveLanguage (may be empty) is subscribed to the editor's
// save notification and hears the saved language's name. Answers the modal result.
int ShowLanguageTranslation(QWidget* Owner, const std::string& LanguageFileName,
                            std::function<void(const std::string& LanguageName)> OnSaveLanguage);

// The program's side of a save: the global manager reads its supported languages again from
// the language folder and loads the saved language's file as its translated file, then its
// OnSaveLanguage is raised. False (nothing loaded) when no file of the folder has that name.
bool ReloadSavedLanguage(const std::string& LanguageName);

}  // namespace forms::translation
