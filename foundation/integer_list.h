// TIntegerList: a list of signed 32-bit integers by position, optionally bounded to a
// range, sortable once and then searched by bisection.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/errors.h"

namespace foundation {

// A value outside the list's range, or a bound that stored values would break.
class EOutOfRange : public EListError {
 public:
  using EListError::EListError;
};

enum class TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

class TIntegerList {
 public:
  TIntegerList() = default;
  virtual ~TIntegerList() = default;
  TIntegerList(const TIntegerList&) = delete;
  TIntegerList& operator=(const TIntegerList&) = delete;

  int Count() const { return static_cast<int>(FList.size()); }
  // Raise EListError ("List index out of bounds (%d)") outside the list.
  int32_t GetItem(int Index) const;
  int32_t operator[](int Index) const { return GetItem(Index); }
  const std::vector<int32_t>& Values() const { return FList; }

  // Bisection over a list in ascending order: true when found; Index is the position of
  // the hit (the first of a run of equal values in mode dupAccept) or the insertion point.
  virtual bool FindValue(int32_t Value, int& Index) const;
  virtual void SetItem(int Index, int32_t Value);
  virtual void SortValues();
  // Appends (also when sorted) and returns the new Count, not the index.
  virtual int Add(int32_t Value);
  virtual void AddIntegers(const TIntegerList& List);
  virtual void Clear();
  virtual void Delete(int Index);
  virtual void Exchange(int Index1, int Index2);
  // Unsorted: the LAST position holding N; sorted: the bisection result; -1 when absent.
  virtual int IndexOf(int32_t N) const;
  virtual void Insert(int Index, int32_t Value);
  virtual void Move(int CurIndex, int NewIndex);

  bool Equals(const TIntegerList& List) const;
  // Copies the values only; the bounds of this list apply to each of them.
  virtual void Assign(const TIntegerList& Source);

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  int32_t Min() const { return FMin; }
  int32_t Max() const { return FMax; }
  void SetMin(int32_t Value);
  void SetMax(int32_t Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);

  // For streaming: stores the bounds as read, without the bound rules.
  void LoadBounds(int32_t Min, int32_t Max) {
    FMin = Min;
    FMax = Max;
  }

 private:
  void RangeCheck(int32_t Value) const;
  void IndexCheck(int Index) const;
  void QuickSortRange(int L, int R);

  std::vector<int32_t> FList;
  TDuplicates FDuplicates = TDuplicates::dupIgnore;
  int32_t FMin = 0;
  int32_t FMax = 0;
  bool FSorted = false;
};

}  // namespace foundation
