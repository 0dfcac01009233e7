/*
 * Builds the list of editable entries from the loaded language data, carries edits back into the
 * held file contents and writes the files. Entry setters only mark what changed; SetChanged(true)
 * then calls back into TranslatedEntryChanged, which puts a new key or description into the held
 * streams. Changed texts and statuses stay in the entries until a save with ParseAgain builds the
 * file anew from the list. The position of an entry matters throughout: it selects statuses and
 * versions on loading and becomes the constant's number in TLConstant.h.
 */
#include "foundation/language_editing.h"

#include <filesystem>

#include "foundation/ansi_text.h"
#include "foundation/errors.h"
#include "foundation/file_replace.h"
#include "foundation/language_manager.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/streams.h"
#include "platform/folders.h"

#ifndef HRVS_SOURCE_DIR
// Without a definition from the build, the constants folder becomes "./forms/", relative to the
// working directory.
#define HRVS_SOURCE_DIR "."
#endif

namespace foundation {

std::string DefaultConstFileFolder() { return std::string(HRVS_SOURCE_DIR) + "/forms/"; }

// ---- TLTranslated -------------------------------------------------------------------------------

void TLTranslated::Assign(const TLTranslated& Source) {
  if (&Source == this) return;
  // Fields are written directly, not through the setters, so copying neither marks changes in this
  // entry nor calls OnChanged.
  FChanged = Source.FChanged;
  NumberID = Source.NumberID;
  FNameID = Source.FNameID;
  FDescription = Source.FDescription;
  FStatus = Source.FStatus;
  FDefaultStatus = Source.FDefaultStatus;
  FText = Source.FText;
  FDefaultText = Source.FDefaultText;
  FOldNameID = Source.FOldNameID;
  FLoading = Source.FLoading;
  IsDuplicated = Source.IsDuplicated;
  FVersion = Source.FVersion;
}

void TLTranslated::SetChanged(bool Value) {
  if (Value == FChanged) return;
  // Set before the callback, so a SetChanged(true) made from inside OnChanged returns at once
  // instead of recursing. With no OnChanged the flag stays true until it is cleared.
  FChanged = Value;
  if (Value && OnChanged) {
    OnChanged(*this);
    FChanged = false;
  }
}

void TLTranslated::SetNameID(const std::string& Value) {
  if (Value == FNameID) return;
  // TranslatedEntryChanged finds the line to rename by this key. Just one old key is kept, so each
  // rename has to be passed on with SetChanged(true) before the next.
  FOldNameID = FNameID;
  FNameID = Value;
  Mark(TLItemChanged::licNameID);
}

void TLTranslated::SetDescription(const std::string& Value) {
  if (Value == FDescription) return;
  FDescription = Value;
  Mark(TLItemChanged::licDescription);
}

void TLTranslated::SetStatus(TLStatus Value) {
  if (Value == FStatus) return;
  FStatus = Value;
  Mark(TLItemChanged::licStatus);
}

void TLTranslated::SetDefaultStatus(TLStatus Value) {
  if (Value == FDefaultStatus) return;
  FDefaultStatus = Value;
  // Shares licStatus with SetStatus, so the flag does not tell which of the two statuses changed.
  Mark(TLItemChanged::licStatus);
}

void TLTranslated::SetText(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  Mark(TLItemChanged::licText);
}

void TLTranslated::SetDefaultText(const std::string& Value) {
  if (Value == FDefaultText) return;
  FDefaultText = Value;
  Mark(TLItemChanged::licDefaultText);
}

void TLTranslated::SetVersion(const std::string& Value) {
  if (Value == FVersion) return;
  FVersion = Value;
  Mark(TLItemChanged::licVersion);
}

// ---- TLTranslatedList ---------------------------------------------------------------------------

TLTranslated& TLTranslatedList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return *FItems[static_cast<size_t>(Index)];
}

// Takes ownership. The returned pointer stays valid while the list grows, as the vector moves only
// the owning pointers, and ends when the entry is deleted or the list cleared.
TLTranslated* TLTranslatedList::Add(std::unique_ptr<TLTranslated> Item) {
  FItems.push_back(std::move(Item));
  return FItems.back().get();
}

void TLTranslatedList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

void TLTranslatedList::Assign(const TLTranslatedList& Source) {
  if (&Source == this) return;
  FItems.clear();
  for (const auto& item : Source.FItems) {
    // The copies start with no OnChanged and no pending changes, so editing them does not reach
    // the manager's streams.
    auto copy = std::make_unique<TLTranslated>();
    copy->Assign(*item);
    FItems.push_back(std::move(copy));
  }
}

// ---- TLManager: editing and saving --------------------------------------------------------------

namespace {

TLStatus StatusOf(int32_t value) {
  // Numbers come from a file, so anything outside the enumeration's range, such as -1, is read as
  // lsNotTranslated rather than cast.
  return value >= 0 && value <= static_cast<int32_t>(TLStatus::lsDefaultTextChanged) ? static_cast<TLStatus>(value)
                                                                                    : TLStatus::lsNotTranslated;
}

std::string BackupName(const std::string& fileName) {
  // Only the extension is exchanged, so the backup lies in the same folder as the file.
  return std::filesystem::path(fileName).replace_extension(kLanguageBackupExtension).string();
}

// The bytes become the file's content in one step: a failed write leaves the old file.
void SaveBytes(const std::string& fileName, std::string_view bytes) {
  if (!ReplaceFileContents(fileName, bytes)) throw Exception("Cannot create file \"" + fileName + "\"");
}

}  // namespace

void TLManager::LoadAllStrings() {
  TranslatedList.Clear();
  FDefaultFileStream.SetPosition(0);
  TMemIniStream ini(&FDefaultFileStream);
  // The keys of the default file's text section decide which entries exist and in what order; a
  // key found only in the translated strings gets no entry.
  std::vector<std::string> keys;
  int section = ini.SectionExistsEx(kTextSection);
  if (section >= 0) {
    const TSHashedStringList& lines = ini.SectionLines(section);
    for (int k = 0; k < lines.Count(); ++k) keys.push_back(lines.Names(k));
  }
  for (int n = 0; n < static_cast<int>(keys.size()); ++n) {
    const std::string& key = keys[static_cast<size_t>(n)];
    auto entry = std::make_unique<TLTranslated>();
    // Keeps the setters below from recording the loaded values as edits.
    entry->FLoading = true;
    entry->SetNameID(key);
    entry->NumberID = n;
    if (TLWideString* text = FDefaultStrings.GetObject(key)) {
      entry->SetDefaultText(text->Text);
      // Texts are looked up by key but statuses and versions by position n, so those lists must
      // follow the order of the text section. A shorter list leaves the remaining entries at their
      // defaults.
      if (n < FDefaultStatusList.Count()) {
        TLStatus status = StatusOf(FDefaultStatusList.GetItem(n));
        // lsNew is not carried into the editing view; such an entry starts as lsNotTranslated.
        entry->SetDefaultStatus(status == TLStatus::lsNew ? TLStatus::lsNotTranslated : status);
      }
      entry->SetVersion(n < static_cast<int>(FVersionList.size()) ? FVersionList[static_cast<size_t>(n)]
                                                                   : DefaultInfo.TranslationVersion);
    }
    if (TLWideString* text = FTranslatedStrings.GetObject(key)) {
      entry->SetText(text->Text);
      if (n < FStatusList.Count()) entry->SetStatus(StatusOf(FStatusList.GetItem(n)));
    }
    if (TLWideString* text = FDescriptionStrings.GetObject(key)) entry->SetDescription(text->Text);
    // The callback holds this manager's address, so the entries must not be used after it is gone.
    entry->OnChanged = [this](TLTranslated& changed) { TranslatedEntryChanged(changed); };
    entry->FLoading = false;
    TranslatedList.Add(std::move(entry));
  }
  // Gives -1 when there are no keys, the same value as in a new list.
  TranslatedList.LastIndex = static_cast<int32_t>(keys.size()) - 1;
}

bool TLManager::SaveDefaultLanguage(bool ParseAgain) {
  const std::string fileName = DefaultInfo.FileName;
  if (fileName.empty() || !platform::FileExists(fileName)) return false;
  // Has to run before either save below, while the old content is still on disk.
  KeepFirstBackup(fileName, BackupName(fileName));
  // A first entry without a version also forces a rebuild, which gives every entry lacking one the
  // file's TranslationVersion.
  bool rewrite = ParseAgain || (TranslatedList.Count() > 0 && TranslatedList.Items(0).Version().empty());
  if (!rewrite) {
    // This content already holds the renamed keys and new descriptions, but not edited texts or
    // statuses.
    SaveBytes(fileName, FDefaultFileStream.View());
    return true;
  }
  // Texts without English wording at the end of the list are dropped.
  while (TranslatedList.Count() > 0 && TranslatedList.Items(TranslatedList.Count() - 1).DefaultText().empty())
    TranslatedList.Delete(TranslatedList.Count() - 1);
  std::vector<TLanguageFileEntry> entries;
  for (int k = 0; k < TranslatedList.Count(); ++k) {
    const TLTranslated& e = TranslatedList.Items(k);
    entries.push_back({e.NameID(), e.DefaultText(), static_cast<int32_t>(e.DefaultStatus()),
                       e.Version().empty() ? DefaultInfo.TranslationVersion : e.Version()});
  }
  std::string bytes = BuildDefaultLanguageFile(DefaultInfo, entries);
  // The held content follows the rebuilt file, so a later save without ParseAgain does not bring
  // back the old one.
  FDefaultFileStream = TMemoryStream(bytes);
  SaveBytes(fileName, bytes);
  // Comes after the trimming, so the numbers match the file just written. Empty texts in the
  // middle are kept, as removing one would shift all the numbers after it.
  CreateConstFile();
  return true;
}

bool TLManager::SaveTranslatedLanguage(bool ParseAgain) {
  const std::string fileName = TranslatedInfo.FileName;
  // A missing file is no failure here, unlike in SaveDefaultLanguage: it just has no backup and is
  // created below.
  if (!fileName.empty() && platform::FileExists(fileName)) KeepFirstBackup(fileName, BackupName(fileName));
  if (fileName.empty()) return false;
  if (ParseAgain) {
    std::vector<TLanguageFileEntry> entries;
    for (int k = 0; k < TranslatedList.Count(); ++k) {
      TLTranslated& e = TranslatedList.Items(k);
      entries.push_back({e.NameID(), e.Text(), static_cast<int32_t>(e.Status()), {}});
      // Storing false does not call OnChanged; it only clears the flag now that the entry's values
      // are in entries.
      e.SetChanged(false);
    }
    std::string bytes = BuildTranslatedLanguageFile(TranslatedInfo, entries);
    FTranslatedFileStream = TMemoryStream(bytes);
    SaveBytes(fileName, bytes);
  } else {
    SaveBytes(fileName, FTranslatedFileStream.View());
  }
  // Reached only after a successful write, since SaveBytes throws otherwise.
  DoOnSaveLanguageNotify();
  return true;
}

void TLManager::ResetIsDuplicated() {
  for (int k = 0; k < TranslatedList.Count(); ++k) TranslatedList.Items(k).IsDuplicated = false;
}

void TLManager::DoOnSaveLanguageNotify() {
  if (OnSaveLanguage) OnSaveLanguage(this, TranslatedInfo.LanguageName);
}

void TLManager::CreateConstFile() {
  std::string text =
      "// Numbers of the program's texts, named after their keys in the default language file.\r\n"
      "// Written by the translation editor when it saves the default language file.\r\n"
      "#pragma once\r\n"
      "\r\n"
      "namespace TLConstant {\r\n"
      "\r\n";
  // Keys are written as C++ names, so they must be valid and distinct identifiers. The third
  // entry, with key Caption, gives "inline constexpr int Caption = 2;".
  for (int k = 0; k < TranslatedList.Count(); ++k)
    text += "inline constexpr int " + TranslatedList.Items(k).NameID() + " = " + std::to_string(k) + ";\r\n";
  text += "\r\n}  // namespace TLConstant\r\n";
  std::string folder = ConstFileFolder;
  // An empty folder is left empty, which puts the file in the working directory.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  SaveBytes(folder + "TLConstant.h", ToAnsi(text).str());
}

void TLManager::ConvertStringFileToConstFile(const std::string& FileName) {
  std::string source = LanguageFolder + FileName;
  if (!platform::FileExists(source)) return;
  TMemoryStream stream;
  if (!stream.LoadFromFile(source)) throw Exception("Cannot open file \"" + source + "\"");
  std::string_view bytes = stream.View();
  std::string out;
  bool inTexts = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t br = bytes.find_first_of("\r\n", start);
    std::string line(bytes.substr(start, br == std::string_view::npos ? std::string_view::npos : br - start));
    if (line == std::string("[") + kTextSection + "]") inTexts = true;
    // Once the text section has begun, the prefix goes on in the sections after it too, so their
    // keys still match the texts: "Caption=0041" becomes "C_Caption=0041". Headings and empty
    // lines stay as they are.
    if (inTexts && !line.empty() && line[0] != '[') line = "C_" + line;
    out += line + "\r\n";
    if (br == std::string_view::npos) break;
    // A CR LF pair counts as one break; stepping by 1 would add an empty line after each line. The
    // output uses CR LF whatever the source had.
    start = br + ((bytes[br] == '\r' && br + 1 < bytes.size() && bytes[br + 1] == '\n') ? 2 : 1);
  }
  SaveBytes(LanguageFolder + "C_" + FileName, out);
}

void TLManager::TranslatedEntryChanged(TLTranslated& Entry) {
  // One call handles the first pending flag in this order and returns, leaving the others for the
  // next SetChanged(true). A rename comes first, so that a description changed along with it is
  // later written under the new key.
  for (TLItemChanged flag : {TLItemChanged::licNameID, TLItemChanged::licDescription, TLItemChanged::licText,
                             TLItemChanged::licDefaultText, TLItemChanged::licStatus}) {
    if (!Entry.FItemsChanged.Contains(flag)) continue;
    Entry.FItemsChanged.Exclude(flag);
    if (flag == TLItemChanged::licNameID) {
      // Both files are keyed alike, so the rename has to reach both or the translation would no
      // longer be found under its key.
      for (TMemoryStream* stream : {&FDefaultFileStream, &FTranslatedFileStream}) {
        stream->SetPosition(0);
        TMemIniStream ini(stream);
        ini.ReplaceIdent(kTextSection, Entry.FOldNameID, Entry.NameID());
        ini.UpdateStream();
      }
    } else if (flag == TLItemChanged::licDescription) {
      FDefaultFileStream.SetPosition(0);
      TMemIniStream ini(&FDefaultFileStream);
      ini.WriteString(kDescriptionSection, Entry.NameID(), Entry.Description());
      ini.UpdateStream();
    }
    return;
  }
}

}  // namespace foundation
