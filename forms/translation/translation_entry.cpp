/*
 * Connects the main window with the translation editor. One function runs the editor modally and
 * makes it reachable through a process-wide pointer meanwhile; the other, which a save callback
 * can call, brings the program's language manager up to date.
 */
#include "forms/translation/translation_entry.h"

#include <memory>

#include "forms/translation/language_translation_form.h"
#include "foundation/language_manager.h"

namespace forms::translation {

namespace {
// Does not own the form: ShowLanguageTranslation holds it and clears this on both ways out, before
// the form is destroyed.
TfrmLanguageTranslation* gLanguageTranslationForm = nullptr;
}  // namespace

TfrmLanguageTranslation* LanguageTranslationForm() { return gLanguageTranslationForm; }

int ShowLanguageTranslation(QWidget* Owner, const std::string& LanguageFileName,
                            std::function<void(const std::string& LanguageName)> OnSaveLanguage) {
  auto form = std::make_unique<TfrmLanguageTranslation>(Owner);
  gLanguageTranslationForm = form.get();
  if (OnSaveLanguage)
    form->OnSaveLanguageNotify = [OnSaveLanguage](QObject*, const std::string& Name) { OnSaveLanguage(Name); };
  int result = 0;
  try {
    form->Init(LanguageFileName);
    result = form->ShowModal();
  } catch (...) {
    gLanguageTranslationForm = nullptr;
    throw;
  }
  gLanguageTranslationForm = nullptr;
  return result;
}

bool ReloadSavedLanguage(const std::string& LanguageName) {
  auto& manager = foundation::LanguageManager;
  if (!manager || foundation::LanguageFolder.empty()) return false;
  // The save may have added or renamed a language, so the folder is read again before the name is
  // looked up.
  manager->FillSupportedLanguages(foundation::LanguageFolder);
  const std::string file = manager->SupportedLanguageList.GetLanguageFileName(LanguageName);
  if (file.empty() || !manager->LoadTranslatedLanguageFile(foundation::LanguageFolder + file)) return false;
  if (manager->OnSaveLanguage) manager->OnSaveLanguage(manager.get(), LanguageName);
  return true;
}

}  // namespace forms::translation
