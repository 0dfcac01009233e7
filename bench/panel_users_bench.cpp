// The user list of a full record-based panel and its access cards: 4,000 TSolvanta_User
// (the family's user count) and 10,000 TUserAccessCard. Times CopyList, IsDifferent and
// SyncList of the user list, and IsAccessCardExist for every card of the card list, beside
// a ceiling measured in the same run: the same user fields copied and compared between
// vectors of plain structs, and the duplicate check through a hash set of card codes.
#include "panel/items/panel_model_classes.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/user_cards.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kUsers = 4000;
constexpr int kCards = 10000;

using Clock = std::chrono::steady_clock;

template <class F>
double Millis(F&& f, int rounds) {
  const auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
}

// What the object base of each model object carries and a copy moves: its GUID, numbers,
// flags and label.
struct PlainObject {
  uint8_t guid[16] = {};
  uint32_t no = 0, itemIndex = 0, recordIndex = 0;
  bool changed = false, userHasAccess = true, used = false, active = false, readOnly = false, visible = true;
  std::string label;
  bool operator==(const PlainObject&) const = default;
};

// The fields a user copy moves and a comparison reads, as a plain struct: the user's object
// base and those of the card selection and the four slots it owns, then its own fields.
struct PlainUser {
  PlainObject object, selectionObject, slotObjects[4];
  std::string lcdLabel;
  uint8_t userType = 0, userCodeLength = 0;
  uint32_t no = 0;
  std::u16string label, firstName, lastName, section, loginName, loginPassword;
  std::string code;
  uint8_t type = 0, codeLength = 0;
  uint32_t alarmPermissionNo = 0, patterns[4] = {};
  bool selection[8] = {};
  std::string siteCodes[4], serials[4];
  bool pcAccess = false, extendedDelay = false;
  uint32_t rightsIndex = 0, rightsProfile = 0;
  bool operator==(const PlainUser&) const = default;
};

std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  return text.size() >= static_cast<size_t>(width) ? text : std::string(width - text.size(), '0') + text;
}

}  // namespace

int main(int argc, char** argv) {
  panel::RegisterPanelModelClasses();
  panel::TUserlist users;
  users.CreateItems(&panel::TSolvanta_User::StaticClassInfo(), kUsers);
  std::vector<PlainUser> plain(kUsers);
  for (int k = 0; k < kUsers; ++k) {
    auto* user = dynamic_cast<panel::TSolvanta_User*>(users.GetItem(k));
    user->SetUserCode(Digits(k, 4));
    user->SetUserLabel(u"User " + netmsg::Utf8ToWide(Digits(k + 1, 4)));
    user->SetAlarmPermissionNo(static_cast<uint32_t>(k % 32));
    panel::TSolvanta_CardRemote card;
    card.SetCardSiteCode(Digits(k % 255, 3));
    card.SetCardRemoteSerial(Digits(k, 5));
    user->SetUserCardRemoteA(&card);
    PlainUser& p = plain[static_cast<size_t>(k)];
    std::memcpy(p.object.guid, &user->Guid(), sizeof p.object.guid);
    p.object.no = user->No;
    p.object.used = user->Used();
    p.no = user->No;
    p.label = user->UserLabel();
    p.code = user->UserCode();
    p.alarmPermissionNo = user->AlarmPermissionNo();
    p.siteCodes[0] = card.CardSiteCode();
    p.serials[0] = card.CardRemoteSerial();
  }

  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // Alternating rounds, medians: each round copies into a fresh list (and fresh vector), as
  // a dialog's working copy does, then syncs it from the source.
  const int kListRounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
  std::vector<double> copyRounds, plainCopyRounds, syncRounds, plainSyncRounds;
  bool different = false, plainDifferent = false;
  double diffMs = 0, plainDiffMs = 0;
  for (int round = 0; round < kListRounds; ++round) {
    panel::TUserlist copy;
    std::vector<PlainUser> plainCopy;
    copyRounds.push_back(Millis([&] { copy.CopyList(&users); }, 1));
    plainCopyRounds.push_back(Millis([&] { plainCopy = plain; }, 1));
    if (round == 0) {
      diffMs = Millis([&] { different = copy.IsDifferent(&users); }, 20);
      plainDiffMs = Millis([&] { plainDifferent = !(plainCopy == plain); }, 20);
    }
    syncRounds.push_back(Millis([&] { copy.SyncList(&users); }, 1));
    plainSyncRounds.push_back(Millis(
        [&] {
          for (size_t k = 0; k < plain.size(); ++k) plainCopy[k] = plain[k];
        },
        1));
  }
  const double copyMs = median(copyRounds), plainCopyMs = median(plainCopyRounds);
  const double syncMs = median(syncRounds), plainSyncMs = median(plainSyncRounds);

  panel::TUserAccessCardList cards;
  std::vector<std::string> codes;
  for (int k = 0; k < kCards; ++k) {
    auto* card = dynamic_cast<panel::TUserAccessCard*>(cards.AddNewItem());
    // Every hundredth card repeats the one before it.
    const int n = k % 100 == 99 ? k - 1 : k;
    card->SetAccessCardCode(Digits(n % 1000, 3) + ":" + Digits(n, 5));
    codes.push_back(card->AccessCardCode());
  }
  int duplicates = 0, plainDuplicates = 0;
  // Alternating rounds, medians. Every model round starts after a card's code was set (to
  // the same value), so the list finds its cards by code afresh, as after an edit.
  constexpr int kCardRounds = 7;
  std::vector<double> existRounds, plainExistRounds;
  for (int round = 0; round < kCardRounds; ++round) {
    cards.GetItem(0)->SetCardSerialNo(cards.GetItem(0)->CardSerialNo());
    existRounds.push_back(Millis(
        [&] {
          duplicates = 0;
          for (int k = 0; k < cards.Count(); ++k) duplicates += cards.IsAccessCardExist(*cards.GetItem(k)) ? 1 : 0;
        },
        1));
    plainExistRounds.push_back(Millis(
        [&] {
          std::unordered_map<std::string, int> seen;
          seen.reserve(codes.size());
          for (const std::string& code : codes) ++seen[code];
          plainDuplicates = 0;
          for (const std::string& code : codes) plainDuplicates += (code != "000:00000" && seen[code] > 1) ? 1 : 0;
        },
        1));
  }
  const double existMs = median(existRounds);
  const double plainExistMs = median(plainExistRounds);

  std::printf("panel_users_bench: %d record-based users, %d access cards\n", kUsers, kCards);
  std::printf("  %-34s %10.3f ms   ceiling (plain structs) %8.3f ms   (ratio %.1f, target 3; medians of %d alternating rounds)\n",
              "TUserlist.CopyList", copyMs, plainCopyMs, copyMs / plainCopyMs, kListRounds);
  std::printf("  %-34s %10.3f ms   ceiling (plain structs) %8.3f ms   (%s/%s)\n", "TUserlist.IsDifferent", diffMs,
              plainDiffMs, different ? "different" : "equal", plainDifferent ? "different" : "equal");
  std::printf("  %-34s %10.3f ms   ceiling (plain structs) %8.3f ms   (ratio %.1f, target 3; medians of %d alternating rounds)\n",
              "TUserlist.SyncList", syncMs, plainSyncMs, syncMs / plainSyncMs, kListRounds);
  std::printf("  %-34s %10.3f ms   ceiling (hash set)      %8.3f ms   (%d/%d duplicates; ratio %.1f, target 5; medians of %d alternating rounds)\n",
              "IsAccessCardExist, every card", existMs, plainExistMs, duplicates, plainDuplicates, existMs / plainExistMs,
              kCardRounds);
  return 0;
}
