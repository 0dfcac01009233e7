/*
 * Keeps 32-bit integers in one vector, with RangeCheck guarding the values that enter and
 * IndexCheck the positions, both throwing before the list is changed. Add, AddIntegers and Assign
 * all end in Insert, so the bounds apply to each value they bring in. FSorted only records that
 * SetSorted has sorted the list; later insertions go where they are told, and FindValue needs
 * ascending values to give a meaningful answer.
 */
#include "foundation/integer_list.h"

#include <string>
#include <utility>

namespace foundation {

void TIntegerList::RangeCheck(int32_t Value) const {
  // Equal bounds switch the check off, so the initial 0..0 accepts every value; with 1..8, both 0
  // and 9 throw.
  if (FMin != FMax && (Value < FMin || Value > FMax))
    throw EOutOfRange("Value must be within " + std::to_string(FMin) + ".." + std::to_string(FMax));
}

void TIntegerList::IndexCheck(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
}

int32_t TIntegerList::GetItem(int Index) const {
  IndexCheck(Index);
  return FList[static_cast<size_t>(Index)];
}

bool TIntegerList::FindValue(int32_t Value, int& Index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int32_t v = FList[static_cast<size_t>(mid)];
    if (v < Value) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (v == Value) {
        found = true;
        // Since hi is already mid - 1, lo = mid ends the loop at the first hit. In dupAccept the
        // search goes on to the left: for 5 in 5,5,5 it hits position 1, then 0, and returns 0
        // instead of 1.
        if (FDuplicates != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

void TIntegerList::SetItem(int Index, int32_t Value) {
  RangeCheck(Value);
  IndexCheck(Index);
  FList[static_cast<size_t>(Index)] = Value;
}

void TIntegerList::QuickSortRange(int L, int R) {
  // Copied by value, because the swaps below may move the element it came from.
  int32_t pivot = FList[static_cast<size_t>((L + R) / 2)];
  int i = L, j = R;
  do {
    while (FList[static_cast<size_t>(i)] < pivot) ++i;
    while (FList[static_cast<size_t>(j)] > pivot) --j;
    if (i <= j) {
      std::swap(FList[static_cast<size_t>(i)], FList[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (L < j) QuickSortRange(L, j);
  if (i < R) QuickSortRange(i, R);
}

void TIntegerList::SortValues() {
  if (!FSorted && Count() >= 2) QuickSortRange(0, Count() - 1);
}

int TIntegerList::Add(int32_t Value) {
  Insert(Count(), Value);
  return Count();
}

void TIntegerList::AddIntegers(const TIntegerList& List) {
  // A copy first, so that adding a list to itself ends.
  std::vector<int32_t> values = List.FList;
  for (int32_t v : values) Add(v);
}

void TIntegerList::Clear() { FList.clear(); }

void TIntegerList::Delete(int Index) {
  IndexCheck(Index);
  FList.erase(FList.begin() + Index);
}

void TIntegerList::Exchange(int Index1, int Index2) {
  IndexCheck(Index1);
  IndexCheck(Index2);
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

int TIntegerList::IndexOf(int32_t N) const {
  if (FSorted) {
    int index = -1;
    return FindValue(N, index) ? index : -1;
  }
  int result = -1;
  for (int k = 0; k < Count(); ++k)
    if (FList[static_cast<size_t>(k)] == N) result = k;
  return result;
}

void TIntegerList::Insert(int Index, int32_t Value) {
  RangeCheck(Value);
  // Index equal to Count() is allowed and appends, which Add relies on.
  if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
  FList.insert(FList.begin() + Index, Value);
}

void TIntegerList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  IndexCheck(CurIndex);
  IndexCheck(NewIndex);
  int32_t v = FList[static_cast<size_t>(CurIndex)];
  FList.erase(FList.begin() + CurIndex);
  // NewIndex counts in the shortened list, so the value ends exactly there: moving 0 to 2 in
  // 7,8,9,10 gives 8,9,7,10.
  FList.insert(FList.begin() + NewIndex, v);
}

bool TIntegerList::Equals(const TIntegerList& List) const { return FList == List.FList; }

void TIntegerList::Assign(const TIntegerList& Source) {
  // Without this, Clear would empty the source before it is read.
  if (&Source == this) return;
  Clear();
  AddIntegers(Source);
}

void TIntegerList::SetMin(int32_t Value) {
  if (Value == FMin) return;
  for (int32_t v : FList)
    if (v < Value)
      throw EOutOfRange("Unable to set new minimum value.\rList contains values below " + std::to_string(Value));
  FMin = Value;
  // Keeps FMin <= FMax. From 0..0, SetMin(5) gives 5..5, which RangeCheck treats as unbounded
  // until SetMax(10) makes it 5..10.
  if (FMax < Value) FMax = Value;
}

void TIntegerList::SetMax(int32_t Value) {
  if (Value == FMax) return;
  for (int32_t v : FList)
    if (v > Value)
      throw EOutOfRange("Unable to set new maximum value.\rList contains values above " + std::to_string(Value));
  FMax = Value;
  if (FMin > Value) FMin = Value;
}

void TIntegerList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Must come before the flag is set, as SortValues does nothing once FSorted is true.
  if (Value) SortValues();
  FSorted = Value;
}

}  // namespace foundation
