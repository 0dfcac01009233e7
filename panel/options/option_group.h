// The option-group pattern: small data holders of a panel's programming whose every field
// is declared once, in a field list, and gets from that one line its default, its getter,
// its setter, its place in Assign and IsDifferent and (when published) its place in the
// object stream.
//
// A field list is an X-macro with one entry per field, in declaration order (which is the
// order of the object stream):
//
//   #define KRN_SYSTEM_OPTIONS1_FIELDS(X)
//     X(bool, PGM1AsWireSmokeInput, false, published, plain)
//     X(uint8_t, AntiMaskSupervision, 0, published, plain)
//   (each line but the last ending in a backslash)
//
//   X(Type, Name, Default, Stream, Access)
//     Stream  published  streamed under Name;  public  not streamed
//     Access  plain   getter Name(), setter SetName: stores a different value and marks changed
//             virt    the same setter, virtual (descendants may add to it)
//             quiet   virtual setter that stores without marking (status the panel reports)
//             own     getter generated, setter SetName written by hand
//             hand    getter and setter written by hand (a getter that computes, e.g. a label)
//             fixed   getter only; the value changes through the constructor and Assign
//
// In the class body:   HRVS_OPTION_CLASS(Class, Parent, LIST)  (+ HRVS_OPTION_CONSTRUCTORS)
// In the .cpp:         HRVS_OPTION_DEFINE(Class, LIST)  or, for a class that writes its own
//                      Assign/IsDifferent, HRVS_OPTION_TABLE + HRVS_OPTION_FIELD_OPS.
//
// The field is F<Name> (protected), set to its default by its member initialiser, so a new
// object holds its defaults without any setter having run. Assign copies a level's fields
// from the source's getters and IsDifferent compares the getters of both: for a plain field
// that is the field, for a computed getter (a default label) what each object shows.
// IsDifferent overrides the root's virtual comparison in every class, so that a list's
// item-by-item comparison (and a list setter that relies on it) sees every field; the root's
// own comparison (numbers only) is THalvionObject::IsDifferent called by name. Short texts
// (std::string, 8-bit) are cut to 255 characters by their setters. Model objects are not
// C++-copyable: copying is Assign (or a list's CopyList).
#pragma once

#include "netmsg/object_model/halvion_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace panel {

// Stores Value in Field when it differs; true when it did.
template <class T>
inline bool StoreIfDifferent(T& Field, const T& Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}

// Short texts (8-bit, std::string) hold at most 255 characters: a longer value is cut first.
inline bool StoreIfDifferent(std::string& Field, const std::string& Value) {
  const std::string_view cut = std::string_view(Value).substr(0, 255);
  if (Field == cut) return false;
  Field.assign(cut);
  return true;
}

// The text without the blanks and control characters at both ends (8-bit text, each byte
// one character; what trimming the same text in UTF-16 gives).
std::string_view TrimBlanks(std::string_view text);
std::u16string_view TrimBlanks(std::u16string_view text);
// Without those at the start only.
std::string_view TrimLeftBlanks(std::string_view text);
std::u16string_view TrimLeftBlanks(std::u16string_view text);

// Target's fields of one option class set through Set on a copy, then stored at once: marked
// (one change notice to the owners) when any of them differs, left alone otherwise. For a
// class whose setters only store and mark: a reader of a packed option byte sets half a dozen
// fields, and each changed one told the owner chain up to the panel on its own. The copy is
// the calling thread's; Set must not reach this helper again for the same class.
template <class C, class F>
void SetFieldsAtOnce(C& Target, F&& Set) {
  thread_local C copy;
  copy.AssignFields(Target);
  Set(copy);
  if (!Target.FieldsDiffer(copy)) return;
  Target.AssignFields(copy);
  Target.SetChanged(true);
}

// Short texts hold at most 255 characters.
inline std::string CutShortText(std::string text) {
  if (text.size() > 255) text.resize(255);
  return text;
}

// Assigns every item of Target from the source item at the same index, over the indexes
// both lists have, where the source item is of ItemClass (or derives from it).
void AssignItemsFrom(foundation::THalvionObjectList& Target, const foundation::THalvionObjectList& Source,
                     const netmsg::TClassInfo& ItemClass);

}  // namespace panel

// ---- Expansion of the field entries ---------------------------------------------------------------

#define HRVS_OPT_FIELD_(T, N, D, S, A) T F##N = D;

#define HRVS_OPT_ACCESS_(T, N, D, S, A) HRVS_OPT_GET_##A(T, N) HRVS_OPT_SET_##A(T, N)
#define HRVS_OPT_GET_plain(T, N) const T& N() const { return F##N; }
#define HRVS_OPT_GET_virt(T, N) HRVS_OPT_GET_plain(T, N)
#define HRVS_OPT_GET_quiet(T, N) HRVS_OPT_GET_plain(T, N)
#define HRVS_OPT_GET_own(T, N) HRVS_OPT_GET_plain(T, N)
#define HRVS_OPT_GET_fixed(T, N) HRVS_OPT_GET_plain(T, N)
#define HRVS_OPT_GET_hand(T, N)
#define HRVS_OPT_SET_plain(T, N) \
  void Set##N(const T& Value) {  \
    if (::panel::StoreIfDifferent(F##N, Value)) SetChanged(true); \
  }
#define HRVS_OPT_SET_virt(T, N)          \
  virtual void Set##N(const T& Value) {  \
    if (::panel::StoreIfDifferent(F##N, Value)) SetChanged(true); \
  }
#define HRVS_OPT_SET_quiet(T, N) \
  virtual void Set##N(const T& Value) { F##N = Value; }
#define HRVS_OPT_SET_own(T, N)
#define HRVS_OPT_SET_hand(T, N)
#define HRVS_OPT_SET_fixed(T, N)

#define HRVS_OPT_PROP_(T, N, D, S, A) HRVS_OPT_PROP_##S(N, A)
#define HRVS_OPT_PROP_public(N, A)
#define HRVS_OPT_PROP_published(N, A) HRVS_OPT_PUB_##A(N)
#define HRVS_OPT_PUB_plain(N) NX_PROP_RW(N, N, Set##N),
#define HRVS_OPT_PUB_virt(N) NX_PROP_RW(N, N, Set##N),
#define HRVS_OPT_PUB_quiet(N) NX_PROP_RW(N, N, Set##N),
#define HRVS_OPT_PUB_own(N) NX_PROP_RW(N, N, Set##N),
#define HRVS_OPT_PUB_hand(N) NX_PROP_RW(N, N, Set##N),
#define HRVS_OPT_PUB_fixed(N) NX_PROP_RO(N, N),

#define HRVS_OPT_COPY_(T, N, D, S, A) F##N = Source.N();
#define HRVS_OPT_DIFF_(T, N, D, S, A) || !(N() == Source.N())

// ---- Class body ---------------------------------------------------------------------------------

// Class info, the overrides of the pattern, the accessors and the fields of LIST.
#define HRVS_OPTION_CLASS(Class, Parent, LIST)                                              \
  NX_CLASS(Class, Parent)                                                                   \
 public:                                                                                    \
  /* From a source of this class (or a descendant): the parent's copy, then this level's */ \
  /* fields directly; no setter runs. From another class only the parent's copy. */         \
  void Assign(const netmsg::TPersistent& Source) override;                                  \
  /* True for a missing source, one of another class, another No or any other field. */    \
  bool IsDifferent(const foundation::THalvionObject* Source) const override;                \
  LIST(HRVS_OPT_ACCESS_)                                                                    \
  void AssignFields(const Class& Source);                                                   \
  bool FieldsDiffer(const Class& Source) const;                                             \
                                                                                            \
 protected:                                                                                 \
  LIST(HRVS_OPT_FIELD_)                                                                     \
                                                                                            \
 public:

// The two constructors of the pattern: defaults only, and the owner stored after them.
#define HRVS_OPTION_CONSTRUCTORS(Class) \
  Class() = default;                    \
  explicit Class(foundation::IHvxIntfBase* OwnerObject) : Class() { SetOwner(OwnerObject); }

// ---- Definitions (.cpp, after published_properties.h) ----------------------------------------------

// The property table: the published fields of LIST in order, then the extra properties given.
#define HRVS_OPTION_TABLE(Class, LIST, ...) NX_DEFINE_CLASS(Class, LIST(HRVS_OPT_PROP_) __VA_ARGS__)

#define HRVS_OPTION_FIELD_OPS(Class, LIST)                                         \
  void Class::AssignFields([[maybe_unused]] const Class& Source) { LIST(HRVS_OPT_COPY_) } \
  bool Class::FieldsDiffer([[maybe_unused]] const Class& Source) const {           \
    return false LIST(HRVS_OPT_DIFF_);                                              \
  }

// The sources of one class's copies and comparisons are nearly always of one class: the
// class last proved is checked before the dynamic_cast.
#define HRVS_OPTION_DEFAULT_OPS(Class)                                             \
  void Class::Assign(const netmsg::TPersistent& Source) {                          \
    inherited::Assign(Source);                                                     \
    static foundation::TCastCache seen;                                            \
    if (const auto* source = foundation::CachedDownCast<const Class>(&Source, seen)) AssignFields(*source); \
  }                                                                                \
  bool Class::IsDifferent(const foundation::THalvionObject* Source) const {        \
    static foundation::TCastCache seen;                                            \
    const auto* source = foundation::CachedDownCast<const Class>(Source, seen);    \
    return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source);     \
  }

#define HRVS_OPTION_DEFINE(Class, LIST, ...)      \
  HRVS_OPTION_TABLE(Class, LIST, __VA_ARGS__)     \
  HRVS_OPTION_FIELD_OPS(Class, LIST)              \
  HRVS_OPTION_DEFAULT_OPS(Class)

// ---- Lists of option objects ------------------------------------------------------------------------

// Owning lists of one item class (set by the constructor), with typed access. CopyList
// makes fresh items of the source items' classes and, from a list of the same class,
// assigns each from the source item at its index; SyncList assigns each item from the
// source item at its index (where that is of the item class), over the indexes both lists
// have.
#define HRVS_OPTION_LIST_BODY(List, Item)                                                    \
  NX_CLASS(List, foundation::THalvionObjectList)                                             \
 public:                                                                                     \
  List();                                                                                    \
  explicit List(foundation::IHvxIntfBase* OwnerObject);                                      \
  Item* GetItem(int Index) const override {                                                  \
    return dynamic_cast<Item*>(foundation::THalvionObjectList::GetItem(Index));              \
  }                                                                                          \
  using foundation::THalvionObjectList::SetItem;                                             \
  void SetItem(int Index, std::unique_ptr<Item> AItem) {                                     \
    foundation::THalvionObjectList::SetItem(Index, std::move(AItem));                        \
  }                                                                                          \
  void CopyList(const foundation::THalvionObjectList* Source) override;                      \
  void SyncList(const foundation::THalvionObjectList* Source) override;

// In the .cpp: the class info, constructors, CopyList and SyncList. TakeOver copies list
// fields from `source` (a list of the same class) in both.
#define HRVS_OPTION_LIST_DEFINE(List, Item, TakeOver)                                   \
  NX_DEFINE_CLASS(List)                                                                 \
  List::List() { SetClassRef(&Item::StaticClassInfo()); }                               \
  List::List(foundation::IHvxIntfBase* OwnerObject) : List() { SetOwner(OwnerObject); } \
  void List::CopyList(const foundation::THalvionObjectList* Source) {                   \
    if (!Source) return;                                                                \
    foundation::THalvionObjectList::CopyList(Source);                                   \
    if (const auto* source = dynamic_cast<const List*>(Source)) {                       \
      AssignItemsFrom(*this, *source, foundation::THalvionObject::StaticClassInfo());   \
      TakeOver                                                                          \
    }                                                                                   \
  }                                                                                     \
  void List::SyncList(const foundation::THalvionObjectList* Source) {                   \
    if (!Source) return;                                                                \
    if ([[maybe_unused]] const auto* source = dynamic_cast<const List*>(Source)) {      \
      TakeOver                                                                          \
    }                                                                                   \
    AssignItemsFrom(*this, *Source, Item::StaticClassInfo());                           \
  }

#define HRVS_TAKE_CHANGED_STATUS_ONLY ChangedStatusOnly = source->ChangedStatusOnly;
